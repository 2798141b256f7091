#pragma once
// The screen the main window is on, in logical pixels.
#include <QRect>

namespace engine {

struct ScreenMetrics {
    QRect geometry;          // the whole screen
    QRect availableGeometry; // without task bars and docks
    double devicePixelRatio = 1.0;
};

class ScreenInfo {
public:
    static constexpr const char *kPluginName = "screen_info";
    virtual ~ScreenInfo() = default;
    virtual ScreenMetrics currentScreen() const = 0;
};

} // namespace engine
