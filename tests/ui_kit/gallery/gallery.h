#pragma once
// The widget gallery: one window that shows every widget of the kit with sample data. It
// needs the kit's assets (translations and icons) in the program's asset folder.
#include <QWidget>

namespace ui_kit_gallery {
inline constexpr int width = 1920;
inline constexpr int height = 1200;
// Builds the gallery window (not shown).
QWidget *build(QWidget *parent = nullptr);
} // namespace ui_kit_gallery
