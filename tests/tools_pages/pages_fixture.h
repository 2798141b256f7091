#pragma once
// The operation log and help pages: a temporary program folder with the shipped assets, the
// preferences store and English texts; the error hook's reports kept; the operation-log
// database closed after each test.
#include "core/tool/app_preferences.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "databases/app_database.h"
#include "orm/current_user.h"
#include "ui_kit/design_size.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QStringList>

#include <gtest/gtest.h>

class PagesTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        error_hooks::setObserver([this](const QString &line) { reported.append(line); });
        orm::clearCurrentUser();
    }
    void TearDown() override
    {
        testsupport::await(GlobalDB::instance().close());
        error_hooks::setObserver({});
        orm::clearCurrentUser();
        Localization::instance().setLocale(QStringLiteral("en-US"));
    }

    // The operation-log rows as the database holds them.
    QList<LogsEntity> storedLogs()
    {
        AppDatabase *db = testsupport::await(GlobalDB::instance().database());
        return testsupport::await(db->logsDao().findAll());
    }

    QStringList reported;
};
