// Pictures of the administration dialogs at the smallest window size, in English and Russian,
// for looking at them as an operator would. Written only when OSTRAND_SCREENSHOT_DIR names a
// folder; otherwise the case is skipped.
#include "admin_fixture.h"

#include "devices/add_by_sn/add_printer_info.h"
#include "devices/add_printer/add_printer.h"
#include "devices/group/add_group.h"
#include "devices/group/group_item.h"
#include "devices/user/add_user.h"
#include "ui_kit/widget_dialog.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>

using namespace admintest;

namespace {

// Opens the administration dialogs one after another in each language and saves a picture of each,
// composed from a grab of the window, a dark veil and a grab of the dialog. save() also closes the
// dialog, so the next one starts over a clear window. The pictures are meant for the eye: the
// checks cover only that a dialog opened and its file was written.
class AdminScreens : public AdminTest {
protected:
    // The window with the dialog drawn over it where it stands.
    void save(QWidget &window, WidgetDialog *dialog, const QString &name)
    {
        // A failed ASSERT leaves only this call, so the test goes on to the next dialog.
        ASSERT_NE(dialog, nullptr);
        // Gives layout and painting 150 ms to settle before the grab.
        testsupport::pumpEvents(std::chrono::milliseconds(150));
        QPixmap picture = window.grab();
        {
            // The inner block ends the painter before the pixmap is saved.
            QPainter painter(&picture);
            // Black at alpha 90 of 255, about 35 percent, dims the window before the dialog is
            // drawn on top.
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
            // The dialog's position is in screen coordinates, while the painter works in those of
            // the window.
            const QPoint at = window.mapFromGlobal(dialog->frameGeometry().topLeft());
            painter.drawPixmap(at, dialog->grab());
        }
        EXPECT_TRUE(picture.save(QDir(_folder).filePath(name + ".png")));
        dialog->reject();
        testsupport::pumpEvents(std::chrono::milliseconds(50));
    }
    QString _folder;
};

TEST_P(AdminScreens, DialogsAtTheSmallestWindowInEnglishAndRussian)
{
    _folder = qEnvironmentVariable("OSTRAND_SCREENSHOT_DIR");
    if (_folder.isEmpty())
        GTEST_SKIP() << "OSTRAND_SCREENSHOT_DIR is not set";
    QDir().mkpath(_folder);
    login(QStringLiteral("admin"));
    for (const char *locale : {"en-US", "ru-RU"}) {
        // The language is set before the window and dialogs are built, so their texts are created
        // in it.
        ASSERT_TRUE(Localization::instance().setLocale(QString::fromLatin1(locale)));
        DesignSize::setWindowSize(QSize(1366, 860));
        QWidget window;
        window.resize(1366, 860);
        window.setStyleSheet(QStringLiteral("background: white"));
        window.show();
        // The suffix keeps the languages apart, as in group_admin_en-US.png and
        // group_admin_ru-RU.png.
        const QString suffix = QStringLiteral("_%1").arg(QString::fromLatin1(locale));

        save(window, AddGroup::show(&window, {}), "group_admin" + suffix);
        save(window, GroupItem::show(&window, std::nullopt, {}), "group_item" + suffix);
        save(window, user::AddUser::show(&window, std::nullopt, {}), "add_user" + suffix);
        // The add-printer dialog is pictured only for groups of the ethernet and com kinds.
        for (const orm::TbGroup &group : groups()) {
            if (group.type != orm::connection_kind::ethernet && group.type != orm::connection_kind::com)
                continue;
            auto info = std::make_shared<AddPrinterInfo>();
            info->groupId = group.id;
            WidgetDialog *add = AddPrinter::show(&window, info, {});
            auto *content = qobject_cast<AddPrinter *>(add->frame()->params().content);
            // The groups arrive after the dialog opens; a grab taken at once could show the form
            // without them.
            testsupport::waitUntil([&] { return !content->state().groups.isEmpty(); });
            save(window, add, QStringLiteral("add_printer_type%1").arg(group.type) + suffix);
        }
    }
}

} // namespace

STORE_INSTANTIATE(AdminScreens);
