// The automatic settings page: each button opens its tool dialog, also with no device
// connected; a tap outside closes every one of them but the QR setting codes.
#include "system_setting/auto_set/auto_set.h"

#include "core/request/http_api.h"
#include "device_tools/logo/logo_setting_page.h"
#include "device_tools/qr_setting/qr_setting_page.h"
#include "device_tools/self_test/self_test_page.h"
#include "system_setting/broadcast/broadcast_set.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/widget_dialog.h"

#include "ui_kit/kit_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

class AutoSetTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        HttpApi::clearConnections();
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                delete w;
        KitTest::TearDown();
    }

    // The dialog the press opened (the only visible one).
    WidgetDialog *openedDialog()
    {
        WidgetDialog *found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<WidgetDialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
};

struct Case {
    const char *title;
    std::function<bool(QObject *)> isItsDialog;
    bool closesOnOutsideTap;
};

TEST_F(AutoSetTest, EachButtonOpensItsDialogWithItsOwnOutsideTapRule)
{
    const QList<Case> cases = {
        {"Set IP by broadcast", [](QObject *d) { return d->findChild<BroadcastSet *>() != nullptr; }, true},
        {"Self-test page", [](QObject *d) { return qobject_cast<SelfCheckPage *>(d) != nullptr; }, true},
        {"QR code settings", [](QObject *d) { return qobject_cast<QrSettingView *>(d) != nullptr; }, false},
        {"Logo setting", [](QObject *d) { return qobject_cast<LogoSettingDialog *>(d) != nullptr; }, true},
    };
    auto *page = new AutoSet(window());
    page->show();
    const QList<InsButton *> buttons = page->buttons();
    ASSERT_EQ(buttons.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(buttons[i]->caption(), QString(c.title));
        QTest::mouseClick(buttons[i], Qt::LeftButton);
        QPointer<WidgetDialog> dialog = openedDialog();
        ASSERT_NE(dialog.data(), nullptr) << c.title;
        EXPECT_TRUE(c.isItsDialog(dialog)) << c.title;
        EXPECT_EQ(dialog->dismissOnOutsideTap(), c.closesOnOutsideTap) << c.title;
        // A tap just above the frame.
        const QPoint outside = dialog->frame()->geometry().topLeft() - QPoint(0, 4);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, outside);
        EXPECT_EQ(dialog->isVisible(), !c.closesOnOutsideTap) << c.title;
        delete dialog.data();
    }
    // Each press builds a new dialog: the page itself is unchanged.
    EXPECT_EQ(page->buttons(), buttons);
}

} // namespace
