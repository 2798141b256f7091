/*
 * Paints a column of evenly spread dashes, recomputed from the height at each paint, and builds a
 * stretching empty box for layouts.
 */
#include "ui_kit/dotted_line.h"

#include <QPainter>

DottedLine::DottedLine(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(2 * inset + dashWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QList<QRectF> DottedLine::dashRects(int height)
{
    QList<QRectF> dashes;
    const int count = height / 8;
    if (count <= 0)
        return dashes;
    // The last dash starts at span and so ends on the bottom edge: height 100 gives 12 dashes from
    // 0 to 96, 96 / 11 = 8.73 apart.
    const double span = height - dashHeight;
    for (int i = 0; i < count; ++i) {
        // A single dash would divide by zero.
        const double y = count == 1 ? 0.0 : span * i / (count - 1);
        dashes.append(QRectF(inset, y, dashWidth, dashHeight));
    }
    return dashes;
}

QColor DottedLine::dashColor() { return QColor::fromRgba(0x1F000000); }

void DottedLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (const QRectF &dash : dashRects(height()))
        p.fillRect(dash, dashColor());
}

QWidget *WidgetHelper::expendedPlaceholder(QWidget *parent)
{
    auto *box = new QWidget(parent);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(placeholderStretch);
    policy.setVerticalStretch(placeholderStretch);
    box->setSizePolicy(policy);
    return box;
}
