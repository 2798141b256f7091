// The widget presenter of toasts and the loading overlay: shown over the main window and over
// the dialogs (and dialog barriers) open on it.
#include "kit_fixture.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/toast_presenter.h"
#include "ui_kit/widget_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>

namespace {

// The offscreen platform keeps no stacking order of its windows; others (xcb) answer which
// window is shown at a point.
bool stackingKnown() { return QGuiApplication::platformName() != QStringLiteral("offscreen"); }

// Gives this program's top-level window at a global screen point, or null where there is none. The
// answer means something only where stackingKnown() is true, so the tests ask that first.
QWindow *shownAt(QPoint point) { return QGuiApplication::topLevelAt(point); }

class ToastPresenterTest : public KitTest {
protected:
    void TearDown() override
    {
        // The QPointer is null when a test has already deleted its dialog, and deleting null does
        // nothing. This runs before the base tear-down, while what the base set up still stands.
        delete _dialog.data();
        KitTest::TearDown();
    }

    // A modal dialog with one button and the close icon, open over the window and holding the
    // input (unless the loading overlay holds it); with barrier, it covers the window with its
    // dimmed barrier.
    WidgetDialog *openDialog(bool barrier)
    {
        WidgetDialogParams p;
        p.content = new QLabel(QStringLiteral("content"));
        p.closable = true;
        p.title = QStringLiteral("Broadcast");
        InsButtonParams ok;
        ok.title = QStringLiteral("search");
        ok.translateTitle = false;
        button = new InsButton(ok);
        p.buttons = QList<QWidget *>{button};
        _dialog = new WidgetDialog(p, window());
        // One flag gives the dialog its barrier and also lets a tap beside the frame dismiss it,
        // so a click near the dialog's corner is a real attempt to close it.
        _dialog->setDismissOnOutsideTap(barrier);
        _dialog->present();
        // Activation arrives through the event loop, so it is waited for. While the loading
        // overlay holds the input the dialog cannot become active, and waiting for that would run
        // into the timeout; being visible is enough then. EXPECT is used because ASSERT_TRUE needs
        // a function that returns void.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return _dialog->isVisible()
                && (ToastService::loadingShown() || QApplication::activeWindow() == _dialog.data());
        }));
        return _dialog;
    }

    // Button of the dialog opened last, null before the first openDialog(). Each call replaces it,
    // so it must not be used once that dialog is deleted.
    InsButton *button = nullptr;

private:
    // Turns null by itself when the dialog is deleted, so a test may delete it without TearDown()
    // freeing it twice.
    QPointer<WidgetDialog> _dialog;
};

TEST_F(ToastPresenterTest, ToastsAppearOverTheWindowAndGoAway)
{
    QWidget *main = window();
    auto presenter = ui_kit::installToastPresenter(main);
    ToastService::showToast(QStringLiteral("Written"));
    ToastBubble *bubble = presenter->bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->text(), QStringLiteral("Written"));
    EXPECT_TRUE(bubble->isWindow()) << "a window of its own, so no other window hides it";
    EXPECT_EQ(bubble->parentWidget(), main) << "it goes with the main window";
    EXPECT_TRUE(main->geometry().contains(bubble->geometry()));
    // Screen y grows downwards, so the larger centre is the lower one.
    EXPECT_GT(bubble->geometry().center().y(), main->geometry().center().y()) << "in the lower part";
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("Written")}) << "the service still records it";
    // The toast hides by itself later, so the wait has to keep the event loop running for longer
    // than the toast is shown.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !bubble->isVisible(); }));
}

TEST_F(ToastPresenterTest, LoadingOverlayCoversTheWindowAndTakesItsInput)
{
    QWidget *main = window();
    // The field stays empty while the overlay is up and takes the same keys once it is closed,
    // which shows that the overlay stopped them and not the field.
    auto *field = new QLineEdit(main);
    field->show();
    auto presenter = ui_kit::installToastPresenter(main);
    ToastService::showLoading(QStringLiteral("reading"));
    LoadingOverlay *overlay = presenter->overlay();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->text(), QStringLiteral("reading"));
    EXPECT_TRUE(overlay->isWindow());
    EXPECT_EQ(overlay->geometry(), main->geometry());
    EXPECT_EQ(QApplication::activeModalWidget(), overlay) << "the windows beneath are blocked";
    // Modality holds as soon as showLoading() returns, but activation is confirmed by the window
    // system later, so only this one is waited for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == overlay; }));
    // Neither a click nor typing reaches the page.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->hasFocus());
    // The overlay follows the window.
    main->setGeometry(main->geometry().adjusted(20, 10, -200, -100));
    // The adjustment moves the top left corner by (20, 10) and makes the window 220 narrower and
    // 110 lower, so the overlay has to follow a move and a resize together. As a window of its own
    // it gets neither from a layout.
    EXPECT_TRUE(testsupport::waitUntil([&] { return overlay->geometry() == main->geometry(); }));
    ToastService::showLoading(QStringLiteral("writing"));
    EXPECT_EQ(overlay->text(), QStringLiteral("writing"));
    ToastService::closeLoading();
    EXPECT_FALSE(overlay->isVisible());
    // This counts the showLoading() calls, not the overlays now open: the second call only changed
    // the text, one closeLoading() hid the overlay, and the count is still 2.
    EXPECT_EQ(ToastService::loadingOpenCount(), 2);
    // Closed, it lets the input through again.
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST_F(ToastPresenterTest, ToastsLieOverAnOpenDialog)
{
    // Each pass installs a presenter and opens a new dialog, so both shapes go through the same
    // checks: a dialog covering the window and a small one within it.
    for (const bool barrier : {false, true}) {
        SCOPED_TRACE(barrier ? "with the barrier" : "without the barrier");
        auto presenter = ui_kit::installToastPresenter(window());
        WidgetDialog *dialog = openDialog(barrier);
        ToastService::showToast(QStringLiteral("Saved"));
        ToastBubble *bubble = presenter->bubble();
        ASSERT_TRUE(bubble->isVisible());
        ASSERT_TRUE(bubble->isWindow());
        EXPECT_EQ(bubble->windowType(), Qt::ToolTip) << "kept above the dialog's window";
        // Within the topmost window: the barrier covers the main window, the small dialog lies
        // within it.
        const QRect top = barrier ? dialog->geometry() : window()->geometry();
        EXPECT_TRUE(top.contains(bubble->geometry()));
        // The frame's position is relative to the dialog while the bubble's is on the screen, so
        // the frame is moved by the dialog's corner first: a frame at (20, 30) in a dialog at
        // (100, 50) lies at (120, 80).
        EXPECT_FALSE(dialog->frame()->geometry().translated(dialog->geometry().topLeft()).contains(bubble->geometry()))
            << "not over the dialog's controls";
        if (stackingKnown()) {
            EXPECT_EQ(shownAt(bubble->geometry().center()), bubble->windowHandle());
        }
        // It neither takes the input nor stands in the way of a click.
        EXPECT_TRUE(bubble->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        // Gives an activation change caused by the toast time to arrive; without it the next check
        // could pass too early.
        testsupport::pumpEvents(std::chrono::milliseconds(10));
        EXPECT_EQ(QApplication::activeWindow(), dialog);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
        // Over the loading overlay as well.
        ToastService::showLoading(QStringLiteral("searching"));
        // The overlay comes up first and the toast second, so the same bubble has to rise above a
        // window that was shown after it.
        ToastService::showToast(QStringLiteral("Found 2"));
        if (stackingKnown()) {
            EXPECT_EQ(shownAt(bubble->geometry().center()), bubble->windowHandle());
        }
        EXPECT_TRUE(presenter->overlay()->geometry().contains(bubble->geometry()));
        ToastService::closeLoading();
        // Without this the next pass would open its dialog over the old one. The fixture's pointer
        // turns null with it.
        delete dialog;
    }
}

TEST_F(ToastPresenterTest, LoadingOverlayOverADialogTakesItsInputUntilClosed)
{
    for (const bool barrier : {false, true}) {
        SCOPED_TRACE(barrier ? "with the barrier" : "without the barrier");
        auto presenter = ui_kit::installToastPresenter(window());
        // A QPointer, so that a dialog which a click did manage to destroy shows up as null
        // instead of as a dangling pointer.
        QPointer<WidgetDialog> dialog = openDialog(barrier);
        QSignalSpy clicked(button, &QAbstractButton::clicked);

        ToastService::showLoading(QStringLiteral("searching"));
        LoadingOverlay *overlay = presenter->overlay();
        ASSERT_TRUE(overlay->isVisible());
        ASSERT_TRUE(overlay->isWindow());
        // The overlay has to enclose the dialog and the main window both, whichever of them is
        // larger.
        EXPECT_TRUE(overlay->geometry().contains(dialog->geometry()));
        EXPECT_TRUE(overlay->geometry().contains(window()->geometry()));
        EXPECT_EQ(overlay->windowHandle()->transientParent(), dialog->windowHandle())
            << "kept above the dialog by the window system";
        if (stackingKnown()) {
            EXPECT_EQ(shownAt(button->mapToGlobal(button->rect().center())), overlay->windowHandle());
        }
        EXPECT_EQ(QApplication::activeModalWidget(), overlay);
        EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == overlay; }));
        // The dialog's button, its close icon, the barrier and its keys do nothing meanwhile.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        // Focus is given on purpose: Space presses a focused button, so the key would count as a
        // click if it got through.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // Lets queued effects of the clicks and the key happen before the count is read.
        testsupport::pumpEvents(std::chrono::milliseconds(10));
        EXPECT_EQ(clicked.count(), 0);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());

        ToastService::closeLoading();
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == dialog.data(); }))
            << "the input goes back to the dialog";
        // The same click on the same button now counts, which shows that the earlier zero came
        // from the overlay and not from a missed target.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
        QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        delete dialog.data();
    }
}

TEST_F(ToastPresenterTest, LoadingOverlayStaysOverADialogOpenedMeanwhile)
{
    auto presenter = ui_kit::installToastPresenter(window());
    ToastService::showLoading(QStringLiteral("reading"));
    LoadingOverlay *overlay = presenter->overlay();
    // The reverse order of the test above: the overlay is already up, so openDialog() returns once
    // the dialog is visible, without waiting for it to become active.
    WidgetDialog *dialog = openDialog(true);
    // Raised over it again.
    if (stackingKnown()) {
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return shownAt(button->mapToGlobal(button->rect().center())) == overlay->windowHandle(); }));
    }
    EXPECT_TRUE(overlay->geometry().contains(dialog->geometry()));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    ToastService::closeLoading();
    EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == dialog; }));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ToastPresenterTest, CallsFromAnotherThreadReachTheWindow)
{
    auto presenter = ui_kit::installToastPresenter(window());
    QThread *worker = QThread::create([] {
        ToastService::showLoading(QStringLiteral("reading"));
        ToastService::showToast(QStringLiteral("from the worker"));
    });
    worker->start();
    // This blocks the main thread and its event loop, so the worker's calls must return without
    // waiting for the main thread; otherwise the join would fail after 5 seconds.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    // Events queued by the worker are handled only once this loop runs. The toast was sent last,
    // so its text shows that both calls have arrived.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return presenter->overlay()->isVisible() && presenter->bubble()->text() == QStringLiteral("from the worker");
    }));
    ToastService::closeLoading();
    EXPECT_FALSE(presenter->overlay()->isVisible());
}

} // namespace
