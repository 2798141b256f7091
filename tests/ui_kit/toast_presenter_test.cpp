// The widget presenter of toasts and the loading overlay.
#include "kit_fixture.h"

#include "ui_kit/toast_presenter.h"

#include <QLineEdit>
#include <QTest>
#include <QThread>

namespace {

class ToastPresenterTest : public KitTest {};

TEST_F(ToastPresenterTest, ToastsAppearOnTheWindowAndGoAway)
{
    QWidget *main = window();
    auto presenter = ui_kit::installToastPresenter(main);
    ToastService::showToast(QStringLiteral("Written"));
    ASSERT_NE(presenter->bubble(), nullptr);
    EXPECT_TRUE(presenter->bubble()->isVisible());
    EXPECT_EQ(presenter->bubble()->text(), QStringLiteral("Written"));
    EXPECT_EQ(presenter->bubble()->parentWidget(), main);
    EXPECT_TRUE(main->rect().contains(presenter->bubble()->geometry()));
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("Written")}) << "the service still records it";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !presenter->bubble()->isVisible(); }));
}

TEST_F(ToastPresenterTest, LoadingOverlayCoversTheWindowAndTakesItsInput)
{
    QWidget *main = window();
    auto *field = new QLineEdit(main);
    field->show();
    auto presenter = ui_kit::installToastPresenter(main);
    ToastService::showLoading(QStringLiteral("reading"));
    LoadingOverlay *overlay = presenter->overlay();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->text(), QStringLiteral("reading"));
    EXPECT_EQ(overlay->geometry(), main->rect());
    EXPECT_EQ(main->childAt(field->geometry().center()), overlay) << "clicks land on the overlay, not the page";
    main->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), main->rect());
    ToastService::showLoading(QStringLiteral("writing"));
    EXPECT_EQ(overlay->text(), QStringLiteral("writing"));
    ToastService::closeLoading();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(ToastService::loadingOpenCount(), 2);
}

TEST_F(ToastPresenterTest, CallsFromAnotherThreadReachTheWindow)
{
    auto presenter = ui_kit::installToastPresenter(window());
    QThread *worker = QThread::create([] {
        ToastService::showLoading(QStringLiteral("reading"));
        ToastService::showToast(QStringLiteral("from the worker"));
    });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return presenter->overlay()->isVisible() && presenter->bubble()->text() == QStringLiteral("from the worker");
    }));
    ToastService::closeLoading();
    EXPECT_FALSE(presenter->overlay()->isVisible());
}

} // namespace
