#pragma once
// The help page's update check and the start of a downloaded installer.
//
// An installer is started only after it has been verified: it is copied into a private folder
// (readable by this user only), the copy's detached Ed25519 signature (libsodium) is checked
// against the public key stored in the preferences under "appUpdatePublicKey" (64 hex digits or
// Base64 of the 32 key bytes), and only that verified copy is started. The signature is the file
// "<installer>.sig" beside the installer: the 64 signature bytes, raw or as Base64 text.
// Windows code signatures (Authenticode) are not checked here.
//
// Expected failures are answered as values (false) and written to the debug log; nothing throws.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

struct AppVersion {
    bool hasUpdate = false;
    QString latestVersion;
    QStringList updateContent;
    QString downloadUrl;
};

namespace getAppVersion {

inline constexpr const char *publicKeySetting = "appUpdatePublicKey";

// This build offers no update: logs "update app check:isModelUnspecified,update is not
// supported" and answers that no update exists, for every language.
AppVersion getAppUpdateInfo(const QString &language);

// What starting an installer needs of the rest of the program; a hook left empty takes the
// real step given with it. The shell may install its own window-close handler; tests install
// their own hooks.
struct UpdateHooks {
    // The window-close steps, awaited before the program ends: the shell installs its own
    // window-close handler here at start (none until then).
    std::function<QCoro::Task<void>()> closeSteps;
    // Ends the program with the given exit code (default: QCoreApplication::exit).
    std::function<void(int)> exitProgram;
    // Writes one operation-log entry for the logged-in user (default: LogsCode::successLog).
    std::function<void(const QString &)> operationLog;
    // Starts a program detached from this one, so that it outlives it; answers whether it
    // started (default: QProcess::startDetached without arguments).
    std::function<bool(const QString &program)> startDetached;
};
void setUpdateHooks(UpdateHooks hooks);

// The folder the verified installer is copied into (created, owner-only permissions).
QString privateInstallerFolder();

// Verifies a detached Ed25519 signature of a file's content; false on any failure.
bool verifyFileSignature(const QString &filePath, const QByteArray &signature, const QByteArray &publicKey);
// Reads a key or signature written as hex, Base64 or raw bytes of the expected length.
QByteArray decodeKeyMaterial(const QByteArray &text, int expectedBytes);

// Verifies and starts the installer at path (with no arguments, without waiting for it),
// writes the operation-log entry "进行版本更新", and one second later runs the window-close
// steps and ends the program with exit code 0. Answers false (and starts nothing) when the
// installer is missing, unsigned, signed with another key, or when no public key is set.
QCoro::Task<bool> installUpdate(const QString &installerPath);

} // namespace getAppVersion
