#pragma once
// Print tests with widgets: the print fixture plus the shipped assets, English texts, the
// design size as the window size and a shown window to hold the widgets.
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "ui_kit/design_size.h"

#include "tools_print/print_fixture.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace printtest {

class ScreenTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
    }
    void TearDown() override
    {
        _window.reset();
        PrintTest::TearDown();
    }

    // A shown, active top-level window; widgets put into it can take the focus.
    QWidget *window()
    {
        if (!_window) {
            _window = std::make_unique<QWidget>();
            _window->resize(1000, 900);
            _window->show();
            _window->activateWindow();
            QApplication::setActiveWindow(_window.get());
        }
        return _window.get();
    }
    // Lays widget (a child of window()) out in the window and shows it.
    void showInWindow(QWidget *widget)
    {
        window()->setLayout(new QVBoxLayout);
        window()->layout()->addWidget(widget);
        widget->show();
    }

private:
    std::unique_ptr<QWidget> _window;
};

} // namespace printtest
