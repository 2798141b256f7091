#pragma once
// The fixture of the kit's widget tests: a temporary program folder with the shipped assets
// (translations, icons), English texts, the design size as the window size, pauses shortened,
// the toast record and the session hooks cleared.
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "support/await_task.h"
#include "support/temp_program_dir.h"
#include "ui_kit/design_size.h"
#include "ui_kit/session_hooks.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        timing::setScale(0.01);
        ToastService::clearRecord();
        kit_session::setHooks({});
    }
    void TearDown() override
    {
        kit_session::setHooks({});
        timing::setScale(1.0);
        ToastService::setPresenter(nullptr);
        ToastService::clearRecord();
    }

    // A shown top-level window to hold widgets under test.
    QWidget *window()
    {
        if (!_window) {
            _window = std::make_unique<QWidget>();
            _window->resize(1200, 800);
            _window->show();
            _window->activateWindow();
        }
        return _window.get();
    }

    testsupport::TempProgramDir programDir;

private:
    std::unique_ptr<QWidget> _window;
};
