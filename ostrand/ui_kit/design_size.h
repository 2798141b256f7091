#pragma once
// Design-size scaling: every screen is laid out for a 1920 x 1080 window and scaled to the
// window it runs in. Widths and text sizes follow the width ratio, heights the height ratio.
// This is the one place that converts design units; widgets keep their sizes as Dim values and
// resolve them whenever the window size changes (see kit_watch() in kit_support.h).
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

class DesignSize : public QObject {
    Q_OBJECT
public:
    static constexpr double designWidth = 1920.0;
    static constexpr double designHeight = 1080.0;

    static DesignSize &instance();

    // Follows the size of a window (the shell passes its main window): its size now when it was
    // sized already, and each resize.
    static void track(QWidget *window);
    // Sets the window size directly (tests, or before a window exists).
    static void setWindowSize(QSize size);
    // The window size in use; the design size until one was set or tracked.
    static QSize windowSize();

    static double widthRatio();
    static double heightRatio();
    // Design units converted to logical pixels.
    static double w(double units) { return units * widthRatio(); }
    static double h(double units) { return units * heightRatio(); }
    static double sp(double units) { return units * widthRatio(); }
    // A fraction of the window's width.
    static double screenWidth(double fraction) { return fraction * windowSize().width(); }

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize _size{static_cast<int>(designWidth), static_cast<int>(designHeight)};
    QPointer<QWidget> _tracked;
};

// A size as a screen gives it: logical pixels, or design units of one of the scaled kinds.
struct Dim {
    enum Kind { Px, Width, Height, Font, ScreenWidth };
    double value = 0;
    Kind kind = Px;

    constexpr Dim() = default;
    constexpr Dim(double pixels) : value(pixels) {}
    constexpr Dim(double v, Kind k) : value(v), kind(k) {}

    static constexpr Dim px(double v) { return {v, Px}; }
    static constexpr Dim w(double v) { return {v, Width}; }
    static constexpr Dim h(double v) { return {v, Height}; }
    static constexpr Dim font(double v) { return {v, Font}; }
    static constexpr Dim screen(double fraction) { return {fraction, ScreenWidth}; }

    // Logical pixels for the current window.
    double resolve() const;
    int round() const;
    bool operator==(const Dim &) const = default;
};
