/*
 * Keeps a stack of pages and animates the change between them. The stack and the current route
 * change at once, and routeChanged is emitted without waiting for the slide, so listeners may hear
 * of a page still in motion. Pages are child widgets held through QPointer, so an entry can
 * outlive its page and is checked before use. The count of running slides tells resizeEvent
 * whether it may reset positions.
 */
#include "core/router/navigator.h"

#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {
QEasingCurve fastOutSlowIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}
} // namespace

Navigator::Navigator(RouteFactory factory, QWidget *parent) : QWidget(parent), _factory(std::move(factory)) {}

Navigator::~Navigator() = default;

void Navigator::pushNamed(const QString &name) { push(_factory(name)); }

void Navigator::push(PageRoute route)
{
    // Checked before anything changes, so a route without a page leaves the stack as it was and
    // emits nothing.
    if (!route.page)
        return;
    // The first page has nothing to slide over: it is there from the start.
    const bool first = _stack.empty();
    route.page->setParent(this);
    route.page->setGeometry(rect());
    _stack.push_back({route.name, route.page});
    slideIn(route.page, route.slide && !first, {});
    emit routeChanged(route.name);
}

void Navigator::pop()
{
    if (_stack.size() <= 1)
        return;
    Entry top = _stack.back();
    // Removed before the slide starts, so currentPage and currentRouteName below already refer to
    // the page underneath.
    _stack.pop_back();
    if (!top.page)
        return;
    if (QWidget *below = currentPage())
        below->show();
    ++_running;
    auto *animation = new QPropertyAnimation(top.page, "pos", this);
    animation->setDuration(int(timing::scaled(std::chrono::milliseconds(kTransitionMs)).count()));
    animation->setStartValue(QPoint(0, 0));
    animation->setEndValue(QPoint(width(), 0));
    animation->setEasingCurve(fastOutSlowIn());
    // The page is captured as a QPointer, so the handler can tell whether it was destroyed in the
    // meantime.
    connect(animation, &QPropertyAnimation::finished, this, [this, page = top.page] {
        --_running;
        if (page)
            page->deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    emit routeChanged(currentRouteName());
}

void Navigator::replaceAll(const QString &name)
{
    PageRoute route = _factory(name);
    if (!route.page)
        return;
    // The old pages leave the stack here but stay visible beneath the new one until the slide
    // ends. The lambda carries their entries to that moment.
    std::vector<Entry> old = std::move(_stack);
    _stack.clear();
    route.page->setParent(this);
    route.page->setGeometry(rect());
    _stack.push_back({route.name, route.page});
    slideIn(route.page, route.slide, [old] {
        for (const Entry &entry : old)
            if (entry.page)
                entry.page->deleteLater();
    });
    emit routeChanged(route.name);
}

void Navigator::slideIn(QWidget *page, bool animate, std::function<void()> done)
{
    page->show();
    page->raise();
    // Without a slide the completion callback runs before this call returns, so replaceAll has
    // scheduled the old pages for deletion before it emits routeChanged.
    if (!animate) {
        page->move(0, 0);
        if (done)
            done();
        return;
    }
    ++_running;
    // Places the page just outside the right edge, matching the animation's start value: x = 800
    // for a navigator 800 wide, ending at 0.
    page->move(width(), 0);
    auto *animation = new QPropertyAnimation(page, "pos", this);
    animation->setDuration(int(timing::scaled(std::chrono::milliseconds(kTransitionMs)).count()));
    animation->setStartValue(QPoint(width(), 0));
    animation->setEndValue(QPoint(0, 0));
    animation->setEasingCurve(fastOutSlowIn());
    connect(animation, &QPropertyAnimation::finished, this, [this, done] {
        --_running;
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Entry &entry : _stack)
        names << entry.name;
    return names;
}

QString Navigator::currentRouteName() const { return _stack.empty() ? QString() : _stack.back().name; }

QWidget *Navigator::currentPage() const { return _stack.empty() ? nullptr : _stack.back().page.data(); }

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Pages always fill the navigator; a page that is sliding keeps its horizontal place.
    for (const Entry &entry : _stack) {
        if (!entry.page)
            continue;
        entry.page->resize(size());
        // Moving to the origin during a slide would make the page jump. The count covers the whole
        // navigator, so one running slide holds back the move for each page.
        if (_running == 0)
            entry.page->move(0, 0);
    }
}
