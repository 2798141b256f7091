#pragma once
// A row of buttons that stacks them one under the other when they do not fit in one row.
#include "ui_kit/design_size.h"

#include <QLayout>
#include <QList>
#include <QMap>
#include <QWidget>

#include <optional>

// Lays its items out in a row (aligned start, centre or end) when they fit in the width given,
// else in a column. Every item is at least minItemWidth wide; margins around each item apply in
// both forms.
class RowOrStackLayout : public QLayout {
    Q_OBJECT
public:
    struct Spacing {
        int minItemWidth = 100;
        int rowGap = 8;       // between items of the row
        int stackGap = 30;    // between stacked items
        int itemMargin = 0;   // around every item
    };

    explicit RowOrStackLayout(QWidget *parent = nullptr);
    void setSpacingRules(Spacing spacing);
    void setRowAlignment(Qt::Alignment alignment);
    // Whether the items fit in one row of the given width (without the layout's margins).
    bool fitsInRow(int width) const;
    bool stacked() const { return _stacked; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    QSize itemSize(QLayoutItem *item) const;
    int arrange(const QRect &rect, bool apply);
    QList<QLayoutItem *> _items;
    Spacing _spacing;
    Qt::Alignment _alignment = Qt::AlignHCenter;
    bool _stacked = false;
};

struct InsButtonGroupParams {
    // Space around the row, by the keys "left", "top", "right" and "bottom"; a missing key is 0.
    QMap<QString, Dim> insets;
    QList<QWidget *> buttons;          // the group takes ownership
    Qt::Alignment alignment = Qt::AlignHCenter; // AlignLeft (start), AlignHCenter or AlignRight (end)
    std::optional<Dim> width;          // width of the whole group
};

class InsButtonGroup : public QWidget {
    Q_OBJECT
public:
    explicit InsButtonGroup(InsButtonGroupParams params, QWidget *parent = nullptr);
    QList<QWidget *> buttons() const { return _params.buttons; }
    QMargins insetMargins() const;
    RowOrStackLayout *rowLayout() const { return _layout; }

private:
    void apply();
    InsButtonGroupParams _params;
    RowOrStackLayout *_layout;
};
