#pragma once
// Colours of the kit: the hexadecimal colour reader and the named colours.
#include <QColor>
#include <QString>

class ColorUtil {
public:
    // "#19549c" and "19549c" (six hex digits, with or without '#') are opaque; eight digits carry
    // their own alpha ("80DFEDFF"). Any other length is read as it stands: "#fff" is #00000FFF.
    // Throws std::invalid_argument when the text is not hexadecimal.
    static QColor fromHex(const QString &text);
};

// The named colours; each is built once on first use.
class AppColors {
public:
    static const QColor &theme();
    static const QColor &bgColor();
    static const QColor &pluGradientBottomColor();
    static const QColor &pluGradientTopColor();
    static const QColor &pluBgColor();
    static const QColor &productListBg();
    static const QColor &keyboardNumberColor();
    static const QColor &themeKeyboardSelected();
    static const QColor &homePopBtnStartColor();
    static const QColor &homePopBtnEndColor();
    static const QColor &shawColor();
};

// A colour written as #AARRGGBB (for style sheets, which read #AARRGGBB too).
QString argbName(const QColor &color);
