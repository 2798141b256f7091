#pragma once
// The named text styles of the kit. Sizes of the named styles are design units (scaled with the
// window width); a style made with scaled = false keeps its size in logical pixels.
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

struct TextStyle {
    QColor color;
    double size = 14;
    int weight = 400; // CSS-like weight: 400 normal, 500 medium, 600 semi-bold, 700 bold
    QString family;   // empty: the application font
    bool scaled = true;

    double pixelSize() const;
    QFont font() const;
    // Sets the widget's font and text colour.
    void applyTo(QWidget *widget) const;
    // The style as a style-sheet fragment ("color: ...; font-size: ...px; ...").
    QString css() const;
};

class AppTextStyle {
public:
    static const TextStyle &setColorStyle();
    static const TextStyle &setColorStyleHead();
    static const TextStyle &setDescStyle();
    static const TextStyle &setGroupStyle();
    static const TextStyle &setBoldStyle();
    static const TextStyle &setBtnStyle();
    static const TextStyle &setActiveBtnStyle();
    static const TextStyle &setUserStyle();
    static const TextStyle &setActiveUserStyle();
};
