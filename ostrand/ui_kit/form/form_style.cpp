/*
 * Supplies the shared look of the settings form: a label style built once on first use, and the
 * background of editor boxes, set through their palettes.
 */
#include "ui_kit/form/form_style.h"

#include <QPalette>
#include <QWidget>

namespace form_style {

const TextStyle &labelStyle()
{
    static const TextStyle style = [] {
        TextStyle s = AppTextStyle::setColorStyle();
        s.size = 14;
        return s;
    }();
    return style;
}

void applyBoxFill(QWidget *box, bool disabled)
{
    QPalette palette = box->palette();
    const QColor fill = QColor::fromRgba(disabled ? disabledFill : 0xFFFFFFFF);
    // All three groups get the fill, so the colour does not depend on the window being active or
    // the box being enabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, fill);
    box->setPalette(palette);
}

} // namespace form_style
