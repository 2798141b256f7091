#pragma once
// The shell's navigator: a stack of named pages. A pushed route slides in from the right over
// 500 ms (fast-out, slow-in) unless its route says otherwise; popping plays it in reverse.
// The first page of the stack is shown at once (nothing lies below it to slide over).
// replaceAll() swaps the whole stack for one new page (login and exit use it), so no page of
// the old session stays alive.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

struct PageRoute {
    QString name;
    QWidget *page = nullptr;  // owned by the navigator once pushed
    bool slide = true;        // false: shown at once (the unknown-route page)
};

class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<PageRoute(const QString &name)>;

    explicit Navigator(RouteFactory factory, QWidget *parent = nullptr);
    ~Navigator() override;

    void pushNamed(const QString &name);
    void push(PageRoute route);
    // Removes the top page (never the last one).
    void pop();
    // Shows a new page for the route and destroys every page below it once it is in place.
    void replaceAll(const QString &name);

    QStringList routeNames() const;
    QString currentRouteName() const;
    QWidget *currentPage() const;
    bool animating() const { return _running > 0; }

    static constexpr int kTransitionMs = 500;

signals:
    void routeChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
    };
    void slideIn(QWidget *page, bool animate, std::function<void()> done);
    std::vector<Entry> _stack;
    RouteFactory _factory;
    int _running = 0;
};
