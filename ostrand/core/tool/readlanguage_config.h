#pragma once
// The one-shot language request file (languageConfig.txt beside the program) and the
// first-run marker (config/firstRunFile.config).
#include <QString>

namespace readlanguage_config {
// The requested locale text (e.g. "zh_CN") or "-100"; a request is reset to "-100" in the file
// before it is returned, so it applies once. Never fails outward.
QString readCurrentLan();
// True exactly when the first-run marker existed and has now been deleted.
bool checkFirstRun();
// Deletes the file when it exists (true); false when there is none. A file that exists but
// cannot be deleted raises std::runtime_error.
bool deleteSpecifiedFile(const QString &path);
} // namespace readlanguage_config
