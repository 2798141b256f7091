/*
 * Checks a downloaded installer against a stored public key, starts a private copy of it and then
 * ends the program. installUpdate leads the sequence: it loads the key and signature through
 * decodeKeyMaterial, has copyAndVerify work on another thread, and starts only the copy that call
 * returns. The outward steps go through hooks, which are shared under a mutex and copied out
 * before use. Failures before the start are logged and answered with false.
 */
#include "ui_kit/get_app_version.h"

#include "core/tool/app_paths.h"
#include "core/tool/app_preferences.h"
#include "core/tool/error_hooks.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "databases/logs_code.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <QtConcurrent>

#include <sodium.h>

#include <mutex>
#include <optional>

namespace getAppVersion {
namespace {

// The window-close steps when the shell installed none: close every printer at the print
// service, then forget the remembered firmware and font paths.
std::mutex hooksMutex;
// Read and written only while hooksMutex is held.
UpdateHooks currentHooks;

// Gives the caller its own copy with defaults filled in, so no hook runs under the lock.
// closeSteps has no default and may stay empty, so it must be tested before it is called.
UpdateHooks hooks()
{
    std::lock_guard lock(hooksMutex);
    UpdateHooks h = currentHooks;
    if (!h.exitProgram)
        h.exitProgram = [](int code) { QCoreApplication::exit(code); };
    if (!h.startDetached)
        h.startDetached = [](const QString &program) { return QProcess::startDetached(program, {}); };
    if (!h.operationLog)
        h.operationLog = [](const QString &text) { LogsCode::successLog(text); };
    return h;
}

void fail(const QString &why) { debug_log::debugLog(QStringLiteral("installUpdate: ") + why); }

// Exactly one of the two fields is filled: a path on success, a reason on failure.
struct Verified {
    QString copy;  // the verified copy to start, or empty
    QString error; // why nothing may be started
};

// Runs on a worker thread: copying and hashing a large installer must not hold the event loop.
Verified copyAndVerify(const QString &installer, const QByteArray &signature, const QByteArray &publicKey)
{
    const QString folder = privateInstallerFolder();
    if (folder.isEmpty())
        return {{}, QStringLiteral("cannot create the private installer folder")};
    // QFile::copy does not overwrite, so the fresh UUID keeps a second attempt from failing on an
    // earlier copy. The original file name stays at the end, and with it the extension.
    const QString target = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + "-" +
                                                 QFileInfo(installer).fileName());
    if (!QFile::copy(installer, target))
        return {{}, QStringLiteral("cannot copy the installer to ") + target};
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The copy is checked rather than the original, so the result applies to the very file that is
    // started, even if the original changes later.
    if (!verifyFileSignature(target, signature, publicKey)) {
        // A rejected copy is not left behind in the folder.
        QFile::remove(target);
        return {{}, QStringLiteral("the installer's signature is not valid: ") + installer};
    }
    return {target, {}};
}

} // namespace

AppVersion getAppUpdateInfo(const QString &)
{
    LogUtils::d(QStringLiteral("update app check:isModelUnspecified,update is not supported"));
    return AppVersion{};
}

void setUpdateHooks(UpdateHooks h)
{
    std::lock_guard lock(hooksMutex);
    currentHooks = std::move(h);
}

QString privateInstallerFolder()
{
    const QString folder = QDir(AppPaths::appSupportDir()).filePath(QStringLiteral("update"));
    // mkpath also succeeds when the folder already exists; an empty result means it could not be
    // created.
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QByteArray decodeKeyMaterial(const QByteArray &text, int expectedBytes)
{
    // Raw bytes are tried before trimming, because a raw key may begin or end with a byte that
    // counts as white space.
    if (text.size() == expectedBytes)
        return text;
    const QByteArray trimmed = text.trimmed();
    // For a 32-byte key this means 64 hex digits. Base64 text of that length would decode to 48
    // bytes, so the two forms do not collide.
    if (trimmed.size() == expectedBytes * 2) {
        const QByteArray hex = QByteArray::fromHex(trimmed);
        if (hex.size() == expectedBytes)
            return hex;
    }
    // Unlike the default decoding, this option refuses text with stray characters instead of
    // skipping them.
    const auto base64 = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (base64 && base64.decoded.size() == expectedBytes)
        return base64.decoded;
    return {};
}

bool verifyFileSignature(const QString &filePath, const QByteArray &signature, const QByteArray &publicKey)
{
    // sodium_init answers 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0)
        return false;
    // The verify call takes bare pointers and reads fixed lengths from them, so shorter arrays
    // would be read past their end.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const auto *key = reinterpret_cast<const unsigned char *>(publicKey.constData());
    const auto *sig = reinterpret_cast<const unsigned char *>(signature.constData());
    // An empty file has nothing to map, yet it can carry a valid signature, so it is verified as a
    // message of length zero.
    if (size == 0)
        return crypto_sign_verify_detached(sig, nullptr, 0, key) == 0;
    // Mapping avoids holding a large installer in memory; the mapping lasts until the QFile is
    // destroyed on return.
    const uchar *content = file.map(0, size);
    if (content)
        return crypto_sign_verify_detached(sig, content, static_cast<unsigned long long>(size), key) == 0;
    const QByteArray all = file.readAll();
    // If mapping failed the content is read instead, and a short read counts as a failed check.
    return all.size() == size &&
           crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char *>(all.constData()),
                                       static_cast<unsigned long long>(all.size()), key) == 0;
}

// installerPath is a reference, and its last use is as an argument copied by QtConcurrent::run,
// before the first suspension. Using it after a co_await would require the caller's string to live
// that long.
QCoro::Task<bool> installUpdate(const QString &installerPath)
{
    try {
        const QByteArray publicKey = decodeKeyMaterial(
            AppPreferences::value(QString::fromLatin1(publicKeySetting)).value_or(QVariant()).toString().toLatin1(),
            crypto_sign_PUBLICKEYBYTES);
        // A missing setting yields empty text, which decodeKeyMaterial answers with an empty
        // array, so an unset key and a malformed one both stop here.
        if (publicKey.isEmpty()) {
            fail(QString::fromUtf8("no update public key is set; the installer is not started"));
            co_return false;
        }
        if (!QFileInfo(installerPath).isFile()) {
            fail(QString::fromUtf8("no installer at ") + installerPath);
            co_return false;
        }
        QFile sigFile(installerPath + QString::fromUtf8(".sig"));
        if (!sigFile.open(QIODevice::ReadOnly)) {
            fail(QString::fromUtf8("no signature beside the installer: ") + sigFile.fileName());
            co_return false;
        }
        const QByteArray signature = decodeKeyMaterial(sigFile.readAll(), crypto_sign_BYTES);
        if (signature.isEmpty()) {
            fail(QString::fromUtf8("the signature file cannot be read: ") + sigFile.fileName());
            co_return false;
        }
        const Verified verified =
            co_await QtConcurrent::run(copyAndVerify, installerPath, signature, publicKey);
        if (verified.copy.isEmpty()) {
            fail(verified.error);
            co_return false;
        }
        // The hooks are taken once, after verification; replacing them later does not affect this
        // run.
        const UpdateHooks h = hooks();
        if (!h.startDetached(verified.copy)) {
            fail(QString::fromUtf8("the installer could not be started: ") + verified.copy);
            co_return false;
        }
        if (h.operationLog)
            h.operationLog(QString::fromUtf8("进行版本更新"));
        co_await timing::sleep(std::chrono::milliseconds(1000));
        if (h.closeSteps) {
            // The installer is already running, so a failure in the close steps is caught here and
            // the program still ends. The outer handler would return without calling exitProgram.
            try {
                co_await h.closeSteps();
            } catch (...) {
                fail(QString::fromUtf8("window-close steps failed: ") + error_hooks::describeCurrentException());
            }
        }
        // The default hook only asks the event loop to stop, so control comes back and the
        // coroutine can still finish with true.
        h.exitProgram(0);
        co_return true;
    } catch (...) {
        fail(error_hooks::describeCurrentException());
        co_return false;
    }
}

} // namespace getAppVersion
