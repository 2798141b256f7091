#pragma once
// The widget gallery: one window that shows every widget of the kit with sample data. It
// needs the kit's assets (translations and icons) in the program's asset folder.
#include <QWidget>

namespace ui_kit_gallery {
inline constexpr int width = 1920;
inline constexpr int height = 1200;
// Builds the gallery window (not shown).
QWidget *build(QWidget *parent = nullptr);
// Lays the gallery out at the design size (1920 wide) and shows it as tall as its content
// needs. The gallery does not scale from its own window: that window grows with its content.
void fitToContent(QWidget *gallery);
} // namespace ui_kit_gallery
