#pragma once
// Where the program keeps its files. Every file lies beside the running program; tests point
// the program folder (and the per-user settings folder) at a temporary folder.
#include <QString>

namespace AppPaths {

// The folder of the running executable (resolved), or the folder set for tests.
QString programDir();
// Overrides the program folder; an empty text returns to the executable's folder.
void setProgramDir(const QString &dir);

// The per-user application-support folder that holds the preferences store.
QString appSupportDir();
void setAppSupportDir(const QString &dir);

// The program folder joined with a relative path, with '/' separators.
QString inProgramDir(const QString &relative);

// The app's shipped assets: <program>/data/app_assets/assets.
QString assetsDir();

} // namespace AppPaths
