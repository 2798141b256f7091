/*
 * Parses hexadecimal colour texts and defines the application's fixed colours with them. Each
 * accessor made by the macro parses its literal once, on the first call, and then returns the same
 * object.
 */
#include "ui_kit/app_colors.h"

#include <stdexcept>

QColor ColorUtil::fromHex(const QString &text)
{
    QString digits;
    // Six or seven characters mean a colour without alpha, so an opaque one is put in front:
    // "#19549c" becomes "ff19549c". A longer text such as "#8019549c" keeps its own alpha of 80.
    if (text.size() == 6 || text.size() == 7)
        digits = QStringLiteral("ff");
    QString rest = text;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    digits += rest;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok || digits.isEmpty())
        throw std::invalid_argument("not a hexadecimal colour: " + text.toStdString());
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

#define KIT_COLOR(name, hex)                                                                       \
    const QColor &AppColors::name()                                                                \
    {                                                                                              \
        static const QColor color = ColorUtil::fromHex(QStringLiteral(hex));                       \
        return color;                                                                              \
    }

// A literal that cannot be parsed throws at the first call of its accessor, not at start-up.
KIT_COLOR(theme, "#19549c")
KIT_COLOR(bgColor, "#e2edfd")
KIT_COLOR(pluGradientBottomColor, "#19549c")
KIT_COLOR(pluGradientTopColor, "#377EA8")
KIT_COLOR(pluBgColor, "#D8D8D8")
KIT_COLOR(productListBg, "#ECEFF1")
KIT_COLOR(keyboardNumberColor, "#37474F")
KIT_COLOR(themeKeyboardSelected, "#599EAB")
KIT_COLOR(homePopBtnStartColor, "#C56648")
KIT_COLOR(homePopBtnEndColor, "#933623")
KIT_COLOR(shawColor, "#000000")

#undef KIT_COLOR

QString argbName(const QColor &color) { return color.name(QColor::HexArgb); }
