/*
 * Turns a colour, size, weight and family into a widget font and palette or a style-sheet
 * fragment. Both routes take the size from pixelSize(), which reads the current window width at
 * each call. The results are snapshots, so the caller applies a style again once DesignSize
 * reports a change.
 */
#include "ui_kit/app_text_style.h"

#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

double TextStyle::pixelSize() const { return scaled ? DesignSize::sp(size) : size; }

QFont TextStyle::font() const
{
    QFont f;
    // The application font's family follows as the fallback when the named family is not
    // installed.
    if (!family.isEmpty())
        f.setFamilies({family, f.family()});
    // QFont rejects a pixel size of 0 or less, hence the floor of 1. Size 26 in a window 1280 wide
    // gives 26 * 1280 / 1920 = 17.33, so 17.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize()))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

void TextStyle::applyTo(QWidget *widget) const
{
    widget->setFont(font());
    QPalette palette = widget->palette();
    // Labels draw with WindowText and edit fields with Text, so both roles are set.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QString TextStyle::css() const
{
    QString out = QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                      .arg(argbName(color))
                      .arg(std::max(1, static_cast<int>(std::lround(pixelSize()))))
                      .arg(weight);
    if (!family.isEmpty())
        out += QStringLiteral(" font-family: \"%1\";").arg(family);
    return out;
}

// The arguments are variadic because the initialisers contain commas. Unscaled design units are
// stored, so one static object serves every window size.
#define KIT_STYLE(name, ...)                                                                       \
    const TextStyle &AppTextStyle::name()                                                          \
    {                                                                                              \
        static const TextStyle style{__VA_ARGS__};                                                 \
        return style;                                                                              \
    }

KIT_STYLE(setColorStyle, ColorUtil::fromHex("#19548c"), 26, 400, {})
KIT_STYLE(setColorStyleHead, ColorUtil::fromHex("#19548c"), 26, 400, QStringLiteral("Microsoft YaHei"))
KIT_STYLE(setDescStyle, ColorUtil::fromHex("#999999"), 26, 400, {})
KIT_STYLE(setGroupStyle, QColor::fromRgba(0xFF007FFF), 26, 600, {})
KIT_STYLE(setBoldStyle, QColor::fromRgba(0xFF3582EC), 25, 700, {})
KIT_STYLE(setBtnStyle, QColor(Qt::white), 25, 400, {})
KIT_STYLE(setActiveBtnStyle, QColor::fromRgba(0xFF19549C), 25, 400, {})
KIT_STYLE(setUserStyle, QColor(Qt::white), 30, 400, {})
KIT_STYLE(setActiveUserStyle, QColor::fromRgba(0xFF19549C), 30, 700, {})

#undef KIT_STYLE
