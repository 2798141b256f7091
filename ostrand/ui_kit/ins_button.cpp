/*
 * Draws a push button entirely in its own paintEvent and sizes it so that the caption is shown
 * whole. setParams stores the parameters and calls apply, which sets font, text, enabled state and
 * size limits on the QPushButton. The size hints, captionPadding and painting then read those
 * results back, so apply has to run before they are meaningful; the constructor hands it to
 * kit::watch.
 */
#include "ui_kit/ins_button.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/kit_support.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

InsButton::InsButton(InsButtonParams params, QWidget *parent) : QPushButton(parent), _params(std::move(params))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (_params.disabled || !_params.onPressed)
            return;
        const auto action = _params.onPressed; // the action may replace this button's params
        guarded(action);
    });
    kit::watch(this, [this] { apply(); });
}

void InsButton::setParams(InsButtonParams params)
{
    _params = std::move(params);
    apply();
}

QString InsButton::caption() const { return _params.translateTitle ? translate(_params.title) : _params.title; }

double InsButton::cornerRadius() const
{
    const double radius = _params.isRound ? 999.0 : 4.0;
    // Half the height is the largest radius that still gives a clean arc: a pill 36 px high gets
    // 18, a square-cornered one keeps 4.
    return std::min(radius, height() / 2.0);
}

void InsButton::apply()
{
    QFont f = font();
    f.setPixelSize(std::max(1, _params.fontSize.round()));
    setFont(f);
    setText(caption());
    setEnabled(!_params.disabled);
    // Never narrower than the whole caption: a page's width holds where the caption fits in it.
    const int captionWidth = QFontMetrics(f).horizontalAdvance(text()) + 2 * leastPadding;
    // Font and text are set above because both enter the measurement. A caption of 100 px needs
    // 112, so a width of 90 becomes 112 and a width of 200 stays.
    const int least = std::max(_params.minWidth ? _params.minWidth->round() : 0, captionWidth);
    if (_params.width)
        setFixedWidth(std::max(_params.width->round(), least));
    else
        setMinimumWidth(least);
    if (_params.height)
        setFixedHeight(_params.height->round());
    else
        setFixedHeight(defaultHeight);
    updateGeometry();
    update();
}

QSize InsButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // setFixedWidth in apply also sets the minimum width, so this returns the width after any
    // widening for the caption.
    if (_params.width)
        return {minimumWidth(), _params.height ? _params.height->round() : defaultHeight};
    // Without a fixed width the full padding counts: a caption of 100 px asks for 150, one of 10
    // px for the default 64.
    int width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    width = std::max(width, _params.minWidth ? _params.minWidth->round() : defaultMinWidth);
    const int h = _params.height ? _params.height->round() : defaultHeight;
    return {width, h};
}

QSize InsButton::minimumSizeHint() const { return {minimumWidth(), sizeHint().height()}; }

int InsButton::captionPadding() const
{
    // For a caption of 100 px, a width of 120 leaves 10 on each side, while a width of 300 is
    // capped at 25.
    const int spare = (width() - QFontMetrics(font()).horizontalAdvance(text())) / 2;
    return std::clamp(spare, leastPadding, horizontalPadding);
}

void InsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = _params.color;
    QColor ink = _params.textColor;
    // Disabled wins over pressed, and pressed over hover. isEnabled() is also false when a parent
    // widget is disabled.
    if (!isEnabled()) {
        fill = QColor::fromRgba(0x1F000000);
        ink = QColor::fromRgba(0x61000000);
    } else if (isDown()) {
        fill = fill.darker(120);
    } else if (underMouse()) {
        fill = fill.lighter(108);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    p.fillPath(path, fill);
    if (hasFocus() && isEnabled()) {
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawPath(path);
    }
    p.setPen(ink);
    p.setFont(font());
    const int padding = captionPadding();
    p.drawText(rect().adjusted(padding, 0, -padding, 0), Qt::AlignCenter, text());
}
