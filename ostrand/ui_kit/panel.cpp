/*
 * Draws a section box around one optional child, with the title set into the top border line. The
 * constructor hands apply() to kit::watch, and apply() reserves layout margins so that the child
 * stays inside the border. borderRect() and titleRect() compute the geometry from scaled sizes,
 * and paintEvent() draws from them in a fixed order: background, border, title strip, text.
 */
#include "ui_kit/panel.h"

#include "ui_kit/design_size.h"
#include "ui_kit/kit_support.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int innerSpace = 30;
constexpr int titleStripPadding = 5;
constexpr int titleFontPixels = 14;
const QColor titleColor = QColor::fromRgba(0xFF19549C);
} // namespace

Panel::Panel(const QString &title, QWidget *child, bool lightBlue, QWidget *parent)
    : QWidget(parent), _title(title), _child(child), _lightBlue(lightBlue), _layout(new QVBoxLayout(this))
{
    // The font is set on the widget itself because titleRect() measures with font() and a painter
    // on the widget starts with that same font.
    QFont f = font();
    f.setPixelSize(titleFontPixels);
    setFont(f);
    if (_child)
        _layout->addWidget(_child);
    kit::watch(this, [this] { apply(); });
}

void Panel::apply()
{
    const int top = Dim::h(15).round();
    const int bottom = Dim::h(25).round();
    // With 15 and 25 unscaled, the child starts 45 below the top and ends 55 above the bottom.
    _layout->setContentsMargins(innerSpace, top + innerSpace, innerSpace, bottom + innerSpace);
    update();
}

QRectF Panel::borderRect() const
{
    const double top = Dim::h(15).resolve();
    const double bottom = Dim::h(25).resolve();
    // The half pixel puts a one pixel line on pixel centres. At height 200 with 15 and 25
    // unscaled, the lines lie at 15.5 and 174.5.
    return QRectF(0.5, top + 0.5, width() - 1.0, height() - top - bottom - 1.0);
}

QRectF Panel::titleRect() const
{
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(_title);
    return QRectF(Dim::w(15).resolve(), Dim::h(6).resolve(), textWidth + 2 * titleStripPadding, metrics.height());
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = borderRect();
    const QColor background = _lightBlue ? QColor::fromRgba(0x80DFEDFF) : QColor::fromRgba(0x3DFFFFFF);
    p.fillRect(box, background);
    p.setPen(_lightBlue ? QPen(QColor::fromRgba(0xFF243154), 0) : QPen(QColor::fromRgba(0xFFE2E2E2), 1));
    p.drawRect(box);
    if (_title.isEmpty())
        return;
    const QRectF strip = titleRect();
    // The strip hides the border line under the title: paint it opaque over the line, then the
    // panel's own background on top so that both looks keep their tint.
    p.fillRect(strip, palette().color(QPalette::Window));
    p.fillRect(strip, _lightBlue ? QColor::fromRgba(0x80DFEDFF) : QColor(Qt::white));
    p.setPen(titleColor);
    p.drawText(strip, Qt::AlignCenter, _title);
}
