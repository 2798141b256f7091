// Real operator input on an X display: pointer moves, clicks and typed keys go through the
// XTEST extension, so the program sees them as it would see a mouse and a keyboard. The library
// is loaded at run time (only its shared object is on the machine). Also reads what a window
// shows, for finding the controls a test clicks.
#pragma once

// Xlib macros clash with GoogleTest names: include this after gtest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hosttest {

class OperatorInput {
public:
    OperatorInput()
    {
        _library = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!_library)
            return;
        _motion = reinterpret_cast<MotionFn>(::dlsym(_library, "XTestFakeMotionEvent"));
        _button = reinterpret_cast<ButtonFn>(::dlsym(_library, "XTestFakeButtonEvent"));
        _key = reinterpret_cast<KeyFn>(::dlsym(_library, "XTestFakeKeyEvent"));
    }
    ~OperatorInput()
    {
        if (_library)
            ::dlclose(_library);
    }
    OperatorInput(const OperatorInput &) = delete;
    OperatorInput &operator=(const OperatorInput &) = delete;

    bool available() const { return _motion && _button && _key; }

    // A left click at a point of the screen.
    void click(Display *display, int x, int y)
    {
        _motion(display, -1, x, y, 0);
        _button(display, 1, True, 0);
        _button(display, 1, False, 0);
        XSync(display, False);
    }

    // One key (an X key symbol), with Control held when asked.
    void press(Display *display, KeySym symbol, bool control = false)
    {
        const unsigned controlCode = XKeysymToKeycode(display, XK_Control_L);
        if (control)
            _key(display, controlCode, True, 0);
        const unsigned code = XKeysymToKeycode(display, symbol);
        _key(display, code, True, 0);
        _key(display, code, False, 0);
        if (control)
            _key(display, controlCode, False, 0);
        XSync(display, False);
    }

    // Types digits and lower-case letters, as an operator would.
    void type(Display *display, const std::string &text)
    {
        for (const char c : text) {
            const KeySym symbol = XStringToKeysym(std::string(1, c).c_str());
            if (symbol == NoSymbol)
                throw std::invalid_argument("no key for this character");
            press(display, symbol);
        }
    }

private:
    using MotionFn = int (*)(Display *, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display *, unsigned, Bool, unsigned long);
    using KeyFn = int (*)(Display *, unsigned, Bool, unsigned long);
    void *_library = nullptr;
    MotionFn _motion = nullptr;
    ButtonFn _button = nullptr;
    KeyFn _key = nullptr;
};

// A vertical run of rows of a window.
struct Band {
    int top = 0;
    int bottom = 0; // exclusive
    int middle() const { return (top + bottom) / 2; }
    int height() const { return bottom - top; }
};

// What a window shows right now, as 8-bit RGB.
class WindowPixels {
public:
    WindowPixels(Display *display, Window window, unsigned width, unsigned height) : _width(int(width)), _height(int(height))
    {
        XImage *image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return;
        _rgb.resize(size_t(_width) * size_t(_height));
        for (int y = 0; y < _height; ++y)
            for (int x = 0; x < _width; ++x)
                _rgb[size_t(y) * size_t(_width) + size_t(x)] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
    }
    bool valid() const { return !_rgb.empty(); }
    std::uint32_t at(int x, int y) const { return _rgb[size_t(y) * size_t(_width) + size_t(x)]; }

    static bool light(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200; }

    // The bands of at least minHeight rows in which most pixels between x0 and x1 are light (or,
    // asked for dark, not light): on a dark screen the light input fields, on a white page the
    // solid buttons and tabs. Text and icons take too few pixels of a row to count.
    std::vector<Band> bands(int x0, int x1, int minHeight, bool wantLight) const
    {
        std::vector<Band> found;
        int start = -1;
        for (int y = 0; y <= _height; ++y) {
            bool match = false;
            if (y < _height) {
                int count = 0;
                for (int x = x0; x < x1; ++x)
                    count += light(at(x, y)) == wantLight ? 1 : 0;
                match = count * 2 > (x1 - x0);
            }
            if (match && start < 0)
                start = y;
            if (!match && start >= 0) {
                if (y - start >= minHeight)
                    found.push_back(Band{start, y});
                start = -1;
            }
        }
        return found;
    }

    // The bands of rows with at least one pixel between x0 and x1 that is clearly not the
    // background colour: the lines of text and icons on a solid panel.
    std::vector<Band> bandsUnlike(std::uint32_t background, int x0, int x1) const
    {
        const auto differs = [background](std::uint32_t rgb) {
            int most = 0;
            for (int shift : {0, 8, 16}) {
                const int d = int((rgb >> shift) & 0xFF) - int((background >> shift) & 0xFF);
                most = std::max(most, d < 0 ? -d : d);
            }
            return most > 40;
        };
        std::vector<Band> found;
        int start = -1;
        for (int y = 0; y <= _height; ++y) {
            bool marked = false;
            for (int x = x0; y < _height && x < x1 && !marked; ++x)
                marked = differs(at(x, y));
            if (marked && start < 0)
                start = y;
            if (!marked && start >= 0) {
                found.push_back(Band{start, y});
                start = -1;
            }
        }
        return found;
    }

    // The first x from x0 on, along row y, whose pixel is light; -1 when none.
    int firstLight(int x0, int y) const
    {
        for (int x = x0; x < _width; ++x)
            if (light(at(x, y)))
                return x;
        return -1;
    }

    int width() const { return _width; }
    int height() const { return _height; }

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint32_t> _rgb;
};

} // namespace hosttest
