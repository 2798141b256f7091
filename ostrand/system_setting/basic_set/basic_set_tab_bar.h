#pragma once
// The tab row of the basic settings area: one button per tab, scrolling sideways when the row
// is wider than the area. Tapping tab i marks it selected and then reports i.
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class InsButton;
class QHBoxLayout;
class QScrollArea;

// One tab: the page number (id), its title (name) and the kind (0 here).
struct BasicSetTab {
    int id = 0;
    QString name;
    int type = 0;
    bool operator==(const BasicSetTab &) const = default;
};

class BasicSetTabBar : public QWidget {
    Q_OBJECT
public:
    explicit BasicSetTabBar(std::function<void(int)> onTap, QWidget *parent = nullptr);

    // Shows the tabs with the selected one marked; an empty list shows nothing (zero height).
    void setTabs(const QList<BasicSetTab> &tabs, int selected);
    int selectedIndex() const { return _selected; }
    QList<InsButton *> buttons() const { return _buttons; }
    QStringList titles() const;

private:
    void tap(int index);
    void restyle();

    std::function<void(int)> _onTap;
    QList<BasicSetTab> _tabs;
    QList<InsButton *> _buttons;
    int _selected = 0;
    QScrollArea *_scroll;
    QWidget *_row;
    QHBoxLayout *_rowLayout;
};
