#pragma once
// A temporary program folder for one test: AppPaths (program folder and per-user settings
// folder) point into it for the test's lifetime, the application log is reset, and the shipped
// assets (translations, version file, seed tables) and sample configurations can be copied in.
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

class TempProgramDir {
public:
    TempProgramDir();
    ~TempProgramDir();

    QString path() const { return _dir.path(); }
    QString file(const QString &relative) const;
    // Writes a file below the folder (folders created); answers its path.
    QString write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

    // Copies <source>/assets to data/app_assets/assets and <source>/configAll to configAll.
    void copyAssets() const;
    void copySampleConfigs() const;
    // The assets copied in, the preferences read and the English texts chosen, as a test of a
    // screen starts; false when the language could not be set.
    bool startInEnglish() const;

    // The repository's source folder (for fixtures under tests/fixtures).
    static QString sourceDir();

private:
    QTemporaryDir _dir;
};

// A gtest fixture holding a TempProgramDir.
class ProgramDirTest : public ::testing::Test {
protected:
    TempProgramDir programDir;
};

} // namespace testsupport
