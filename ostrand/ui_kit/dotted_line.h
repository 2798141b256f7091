#pragma once
// The vertical dashed separator: floor(height / 8) dashes, 1 wide and 4 high, black at 12%
// opacity, 5 in from the left, spread evenly from the top edge to the bottom edge.
#include <QList>
#include <QRectF>
#include <QWidget>

class DottedLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int dashWidth = 1;
    static constexpr int dashHeight = 4;
    static constexpr int inset = 5;

    explicit DottedLine(QWidget *parent = nullptr);
    // The dashes drawn for a given height.
    static QList<QRectF> dashRects(int height);
    static QColor dashColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// An empty box that takes 29 shares of the free space of the row or column that holds it.
class WidgetHelper {
public:
    static constexpr int placeholderStretch = 29;
    // Add it with layout->addWidget(widget, WidgetHelper::placeholderStretch); its size policy
    // carries the same stretch for layouts that read it from there.
    static QWidget *expendedPlaceholder(QWidget *parent = nullptr);
};
