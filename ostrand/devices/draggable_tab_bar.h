#pragma once
// DraggableTabBar: a horizontal row of tab buttons, one per group (its translated name), that
// may be wider than the view. While it is, a thumb strip below the row shows where the row is
// scrolled to, and dragging the thumb scrolls the row. Tapping tab i highlights it, then calls
// the host's callback with i (the bar does not wait for the host).
//
// Heights, in design units (scaled with the window width): 0 without groups, 70 for the row,
// 90 while the thumb is shown.
#include "devices/device_group.h"

#include <QList>
#include <QWidget>

#include <functional>

class InsButton;
class QPainter;
class QHBoxLayout;
class QScrollArea;

class DraggableTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowHeight = 70;
    static constexpr double stripHeight = 20;
    static constexpr double thumbWidth = 60;

    explicit DraggableTabBar(QList<Group> groups = {}, std::function<void(int)> onTab = {}, int selectedIndex = 0,
                             QWidget *parent = nullptr);

    // The host's redraw: a different selected index is taken over; a changed number of groups
    // makes the bar re-check its thumb after the next frame.
    void setHost(QList<Group> groups, int selectedIndex);
    void setOnTab(std::function<void(int)> onTab) { _onTab = std::move(onTab); }
    // How many entries are ticked on each tab; a tab with ticks shows their count after its
    // name (the device list, whose ticks may lie on tabs that are not shown).
    void setCounts(QList<int> counts);
    // The caption of tab i as shown.
    QString tabTitle(int index) const;

    // A tap on tab i.
    void tapTab(int index);
    // A horizontal drag of the thumb by dx pixels.
    void dragThumb(double dx);

    int selectedIndex() const { return _selectedIndex; }
    bool thumbVisible() const { return _thumbVisible; }
    double thumbOffset() const { return _thumbOffset; }
    QList<InsButton *> tabs() const { return _tabs; }
    QScrollArea *scrollArea() const { return _scroll; }
    // Pixels the row is scrolled, and its maximum.
    int scrolled() const;
    int scrollExtent() const;

    QSize sizeHint() const override;

private:
    void rebuildTabs();
    void restyle();
    void relayout();
    void onScroll();
    void recheckThumb();
    void paintStrip(QPainter &painter);
    double stripWidth() const;

    QList<Group> _groups;
    QList<int> _counts;
    std::function<void(int)> _onTab;
    int _selectedIndex = 0;
    double _thumbOffset = 0;
    bool _thumbVisible = false;

    QScrollArea *_scroll;
    QWidget *_row;
    QHBoxLayout *_rowLayout;
    QWidget *_strip;
    QList<InsButton *> _tabs;
};
