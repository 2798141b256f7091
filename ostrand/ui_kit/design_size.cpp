/*
 * Keeps one window size for the whole process and derives the scale ratios from it. A resize of
 * the tracked window reaches eventFilter(), which passes the new size to setWindowSize(), and that
 * emits changed() so listeners can resolve their Dim values again.
 */
#include "ui_kit/design_size.h"

#include <QEvent>

#include <cmath>

DesignSize &DesignSize::instance()
{
    // Never deleted, so it stays valid for widgets destroyed late at exit.
    static DesignSize *self = new DesignSize;
    return *self;
}

void DesignSize::track(QWidget *window)
{
    DesignSize &self = instance();
    if (self._tracked)
        self._tracked->removeEventFilter(&self);
    self._tracked = window;
    if (!window)
        return;
    window->installEventFilter(&self);
    // A widget never sized has only the default size of a new widget; its first resize tells.
    if (window->testAttribute(Qt::WA_Resized))
        setWindowSize(window->size());
}

void DesignSize::setWindowSize(QSize size)
{
    // Keeps both ratios above zero.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    DesignSize &self = instance();
    if (self._size == size)
        return;
    // Stored before the signal, because listeners read the new ratios while handling it.
    self._size = size;
    emit self.changed();
}

QSize DesignSize::windowSize() { return instance()._size; }

double DesignSize::widthRatio() { return windowSize().width() / designWidth; }

double DesignSize::heightRatio() { return windowSize().height() / designHeight; }

bool DesignSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _tracked && event->type() == QEvent::Resize)
        setWindowSize(_tracked->size());
    return QObject::eventFilter(watched, event);
}

// Dim::h(54) in a window 720 high gives 54 * 720 / 1080 = 36.
double Dim::resolve() const
{
    switch (kind) {
    case Width:
        return DesignSize::w(value);
    case Height:
        return DesignSize::h(value);
    case Font:
        return DesignSize::sp(value);
    case ScreenWidth:
        return DesignSize::screenWidth(value);
    case Px:
        break;
    }
    return value;
}

int Dim::round() const { return static_cast<int>(std::lround(resolve())); }
