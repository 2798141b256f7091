// The dialog frame and the result dialog.
#include "kit_fixture.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

// Deferred deletions run only when an event loop returns; the tests run none.
bool deletedLater(const QPointer<QObject> &object)
{
    // With no receiver named, this delivers the pending deletions of all objects in the thread,
    // not just this one's. The guard is made before the call, so it turns null if the object dies
    // here. That lets waitUntil poll this function until the deletion has really happened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
}

namespace {

// Each call makes a new content label, so two dialogs or frames never share one widget. The width
// of 0.4 is a share of the window unless a test also sets absoluteWidth.
WidgetDialogParams params(bool closable)
{
    WidgetDialogParams p;
    p.content = new QLabel(QStringLiteral("content"));
    p.closable = closable;
    p.width = 0.4;
    p.title = QStringLiteral("Add printer");
    return p;
}

class DialogTest : public KitTest {};

TEST_F(DialogTest, CloseIconClosesTheDialogWhenNoCallbackIsGiven)
{
    // A guarded pointer, because closing deletes the dialog and a raw pointer would be left
    // dangling.
    QPointer<WidgetDialog> dialog = new WidgetDialog(params(true), window());
    dialog->present();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
    ASSERT_NE(dialog->frame()->closeButton(), nullptr);
    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    // Checked without waiting: the click itself must hide the dialog. The object is still there to
    // be asked, since its deletion is only queued.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(testsupport::waitUntil([&] { return deletedLater(dialog.data()); })) << "the dialog is deleted once closed";
}

TEST_F(DialogTest, ATapOutsideClosesOnlyADialogThatAsksForIt)
{
    for (const bool dismiss : {false, true}) {
        QPointer<WidgetDialog> dialog = new WidgetDialog(params(false), window());
        dialog->setDismissOnOutsideTap(dismiss);
        dialog->present();
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
        // Every dialog lies on a barrier over the whole window.
        EXPECT_EQ(dialog->geometry(), window()->window()->geometry());
        // A tap on the frame never closes it.
        QTest::mouseClick(dialog->frame(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(dialog->isVisible()) << dismiss;
        // A tap beside the frame, on the barrier.
        const QPoint beside = dialog->frame()->geometry().topLeft() - QPoint(3, 3);
        // The frame's geometry is in the dialog's coordinates, so the point can be used as it is:
        // a frame at (300, 200) gives a click at (297, 197). This needs a margin of at least 3
        // pixels above and to the left of the frame.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, beside);
        EXPECT_EQ(dialog->isVisible(), !dismiss) << dismiss;
        // A dialog that ignored the tap has to be removed by hand before the next round. If a
        // dismissed one is already gone, the pointer is null and the delete does nothing.
        delete dialog.data();
    }
}

// The barrier is an opaque window that shows the window beneath dimmed, so that it looks the
// same on a display without a compositor (where a see-through window turns black).
TEST_F(DialogTest, TheBarrierShowsTheWindowBeneathDimmed)
{
    auto *page = new QWidget(window());
    // Without this a plain child widget would not paint its palette's window colour, and there
    // would be no red to find in the picture.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 40));
    page->setPalette(palette);
    page->setGeometry(window()->rect());
    page->show();
    QPointer<AlertToast> dialog = alert_dialog::showCustomDialog(window(), new QLabel(QStringLiteral("done")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(dialog->geometry(), window()->window()->geometry());
    const QImage picture = dialog->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    // The picture is measured in device pixels, so the point is scaled: at a ratio of 2, (2, 2)
    // becomes (4, 4). So near the corner it shows the barrier and not the centred frame.
    const QColor barrier = picture.pixelColor(QPoint(2, 2) * ratio);
    EXPECT_EQ(barrier.alpha(), 255) << "opaque";
    // The limits leave the strength of the dimming open. Halving the page's red of 200 and green
    // of 40, for example, gives 100 and 20: between 50 and 150, and more than 20 apart. A plain
    // grey or black barrier would fail the last of these checks.
    EXPECT_GT(barrier.red(), 50) << "the window beneath shows through";
    EXPECT_LT(barrier.red(), 150) << "dimmed";
    EXPECT_GT(barrier.red(), barrier.green() + 20) << "its colours kept";
    // The frame: titled, in the middle.
    ASSERT_NE(dialog->frame(), nullptr);
    EXPECT_EQ(dialog->frame()->titleLabel()->text(), translate(QStringLiteral("resultTitle")));
    EXPECT_TRUE(dialog->rect().contains(dialog->frame()->geometry()));
    EXPECT_NEAR(dialog->frame()->geometry().center().x(), dialog->rect().center().x(), 2);
    dialog->closeButton()->click();
    delete page;
}

TEST_F(DialogTest, CloseCallbackReplacesClosing)
{
    int calls = 0;
    WidgetDialogParams p = params(true);
    p.onClose = [&] { ++calls; };
    QPointer<WidgetDialog> dialog = new WidgetDialog(p, window());
    dialog->present();
    // Two clicks show that the first one left the dialog open with its icon still working.
    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return calls >= 2; }));
    EXPECT_EQ(calls, 2);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    delete dialog.data();
}

TEST_F(DialogTest, NotClosableDialogHasNoCloseIconAndIgnoresEscape)
{
    QPointer<WidgetDialog> dialog = new WidgetDialog(params(false), window());
    dialog->present();
    EXPECT_EQ(dialog->frame()->closeButton(), nullptr);
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    // Gives a close that was merely queued by the key time to take effect, so that it could not
    // slip past the checks below.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    delete dialog.data();
}

TEST_F(DialogTest, ButtonRowOnlyWhenButtonsAreGiven)
{
    WidgetDialogFrame without(params(false));
    EXPECT_EQ(without.buttonRow(), nullptr);

    WidgetDialogParams p = params(false);
    InsButtonParams ok;
    ok.title = QStringLiteral("close");
    p.buttons = QList<QWidget *>{new InsButton(ok)};
    WidgetDialogFrame with(p);
    ASSERT_NE(with.buttonRow(), nullptr);
    EXPECT_EQ(with.buttonRow()->contentsMargins(), QMargins());
}

TEST_F(DialogTest, WidthIsAShareOfTheWindowOrPixels)
{
    // Set before the frames are built, so that the share has a known result: 0.4 of 1000 is 400.
    DesignSize::setWindowSize(QSize(1000, 800));
    WidgetDialogFrame share(params(false));
    EXPECT_EQ(share.width(), 400);
    WidgetDialogParams p = params(false);
    p.width = 800;
    // Makes the 800 count as pixels instead of a share of the window.
    p.absoluteWidth = true;
    WidgetDialogFrame fixed(p);
    EXPECT_EQ(fixed.width(), 800);
    EXPECT_EQ(fixed.titleLabel()->text(), QStringLiteral("Add printer"));
    WidgetDialogParams untitled = params(false);
    untitled.title.reset();
    // A frame without a title still has its title label, only with empty text, so callers need no
    // null check.
    EXPECT_TRUE(WidgetDialogFrame(untitled).titleLabel()->text().isEmpty());
}

TEST_F(DialogTest, TheFrameWidensToShowItsContentWholeAcross)
{
    DesignSize::setWindowSize(QSize(1000, 800));
    // Content that needs more than the given 400, plain and inside a scroll area (which lets no
    // one know what its content needs), within the window less 40.
    for (const int needed : {600, 2000}) {
        for (const bool scrolled : {false, true}) {
            auto *wide = new QLabel(QStringLiteral("content"));
            wide->setMinimumWidth(needed);
            WidgetDialogParams p = params(false);
            if (scrolled) {
                auto *scroll = new QScrollArea;
                // Lets the scroll area stretch the label to the room it has, though never below
                // the label's minimum width.
                scroll->setWidgetResizable(true);
                scroll->setWidget(wide);
                p.content = scroll;
            } else {
                p.content = wide;
            }
            WidgetDialogFrame frame(p);
            frame.show();
            // Lets the layout settle first; the visible region checked below would be empty for a
            // frame that is not shown.
            QCoreApplication::processEvents();
            // The limit is 1000 less 40. Content of 2000 stops the frame at 960 and cannot be seen
            // whole, so the checks below apply only to the 600 case.
            if (needed > 960) {
                EXPECT_EQ(frame.width(), 960) << scrolled;
                continue;
            }
            EXPECT_GE(frame.width(), needed) << scrolled;
            // The frame's width alone would not prove this, as a scroll area can clip its content
            // inside a wide frame. The visible region leaves out whatever is clipped.
            EXPECT_GE(wide->visibleRegion().boundingRect().width(), needed) << "shown whole across, " << scrolled;
        }
    }
}

TEST_F(DialogTest, ResultDialogRunsItsCallbackAfterClosing)
{
    QStringList events;
    // The callback holds the pointer by reference, and it is filled only when this call returns.
    // The null test inside covers a callback that runs before then or after the dialog is gone.
    QPointer<AlertToast> dialog = alert_dialog::showCustomDialog(
        window(), new InfoList({{QStringLiteral("P1"), QStringLiteral("ok")}}),
        [&] { events << (dialog && dialog->isVisible() ? QStringLiteral("called while open") : QStringLiteral("called")); });
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible()) << "showCustomDialog returns with the dialog shown";
    EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close"));
    // Escape (like a tap outside) does nothing.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(events.isEmpty());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // Checked straight after the click: the callback runs within it, once the dialog is hidden,
    // and not later with the deletion.
    EXPECT_EQ(events, QStringList{QStringLiteral("called")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return deletedLater(dialog.data()); }));
    // Deleting the dialog must not run the callback a second time.
    EXPECT_EQ(events.size(), 1);
}

} // namespace
