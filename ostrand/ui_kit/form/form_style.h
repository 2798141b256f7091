#pragma once
// Sizes and colours of the settings form, in design units (scaled by the kit's Dim).
#include "ui_kit/app_text_style.h"

#include <QColor>

class QWidget;

namespace form_style {

// Row labels: the kit's label style at size 14.
const TextStyle &labelStyle();

// The fill of an editor box: white, or grey (disabledFill) while it cannot be edited.
void applyBoxFill(QWidget *box, bool disabled);

inline constexpr double editorWidth = 230;
inline constexpr double editorHeight = 30;
inline constexpr double selectHeight = 35;
inline constexpr double textareaHeight = 90;
inline constexpr double partBoxWidth = 50;   // the boxes of the address editors
inline constexpr double partGap = 10;
inline constexpr double tipWidth = 150;
inline constexpr double buttonWidth = 75;
inline constexpr double labelColumnPadding = 6;
inline constexpr double labelColumnMax = 200;

inline constexpr QRgb accent = 0xFF19549C;
inline constexpr QRgb highlightFill = 0x1A19549C;
inline constexpr QRgb disabledFill = 0xFFF0F0F0;

} // namespace form_style
