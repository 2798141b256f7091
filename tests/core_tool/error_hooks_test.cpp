// The error hooks of event delivery: an exception thrown while the event loop paints or lays out
// a view is printed and logged as "globe -> <error>", one thrown by another event handler as an
// asynchronous error "globe ->  <error>", and the program goes on.
#include "core/tool/error_hooks.h"

#include "support/await_task.h"

#include "engine/application.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Throws from the chosen handler once, then behaves.
class FailingWidget : public QWidget {
public:
    enum class In { paint, resize, event };
    // The size is set while the widget is still hidden, so this resize can't trigger the layout
    // failure.
    explicit FailingWidget(In in) : _in(in) { resize(120, 80); }
    int goodPaints = 0;
    bool thrown = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Throws before the painter exists, so no painter is active on the widget while the
        // exception passes, and the failed paint isn't counted in goodPaints.
        failOnce(In::paint, "paint failed");
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        ++goodPaints;
    }
    void resizeEvent(QResizeEvent *) override
    {
        // A resize delivered to the hidden widget passes, which leaves the failure to a later one
        // on the visible widget.
        if (isVisible())
            failOnce(In::resize, "layout failed");
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            failOnce(In::event, "event failed");
        return QWidget::event(e);
    }

private:
    // The flag is set before the throw, so the next delivery of the same event succeeds and the
    // test can see the widget recover.
    void failOnce(In in, const char *what)
    {
        if (_in == in && !thrown) {
            thrown = true;
            throw std::runtime_error(what);
        }
    }
    In _in;
};

// Collects the lines the hooks report. The handler and the observer belong to the whole process,
// so the earlier handler is saved before install replaces it and put back afterwards.
class UiErrorHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        _previous = engine::Application::eventErrorHandler();
        error_hooks::install();
        error_hooks::setObserver([this](const QString &line) { lines << line; });
    }
    void TearDown() override
    {
        // The observer holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        error_hooks::setObserver({});
        engine::Application::setEventErrorHandler(_previous);
    }
    QStringList lines;

private:
    engine::Application::EventErrorHandler _previous;
};

TEST_F(UiErrorHook, AnExceptionInEventDeliveryIsLoggedAndTheLoopGoesOn)
{
    // The event error handler belongs to engine::Application, so another application class would
    // make the cases below meaningless.
    ASSERT_NE(qobject_cast<engine::Application *>(qApp), nullptr) << "the tests run on the program's application class";
    struct Case {
        FailingWidget::In in;
        const char *error;
        const char *prefix;
        std::function<void(FailingWidget &)> trigger;
    };
    // Paint and layout errors have one space after the arrow, the error of another handler has
    // two.
    const Case cases[] = {
        {FailingWidget::In::paint, "paint failed", "globe -> ", [](FailingWidget &w) { w.update(); }},
        {FailingWidget::In::resize, "layout failed", "globe -> ", [](FailingWidget &w) { w.resize(200, 150); }},
        {FailingWidget::In::event, "event failed", "globe ->  ",
         [](FailingWidget &w) { QCoreApplication::postEvent(&w, new QEvent(QEvent::User)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        lines.clear();
        FailingWidget widget(c.in);
        widget.show();
        c.trigger(widget);
        // Waits for both conditions, because thrown is set before the exception has reached the
        // hook and been logged.
        ASSERT_TRUE(testsupport::waitUntil([&] { return widget.thrown && !lines.isEmpty(); }));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QString::fromLatin1(c.prefix) + c.error)) << lines.first().toStdString();

        // The widget and the loop still work: a later repaint goes through.
        const int painted = widget.goodPaints;
        widget.update();
        EXPECT_TRUE(testsupport::waitUntil([&] { return widget.goodPaints > painted; }));
        // The count is still one, so the later repaint raised no further error.
        EXPECT_EQ(lines.size(), 1);
    }
}

// The first timer throws and the second, due 5 ms later, fires only if the loop survived. The
// whole line is compared here, including the two spaces and the closing line break.
TEST_F(UiErrorHook, AThrowingQueuedSlotDoesNotEndTheProgram)
{
    QObject context;
    bool later = false;
    QTimer::singleShot(0, &context, [] { throw std::logic_error("slot failed"); });
    QTimer::singleShot(5, &context, [&] { later = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return later; }));
    EXPECT_EQ(lines, QStringList{QStringLiteral("globe ->  slot failed\n")});
}

} // namespace
