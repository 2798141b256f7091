#include "core/tool/files/certificate.h"

#include "core/request/promise.h"
#include "core/request/request_log.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/hex_transfer.h"
#include "core/tool/files/openssl.h"
#include "core/tool/files/process_runner.h"
#include "core/tool/localization.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"

#include <QDir>
#include <QFile>

#include <array>
#include <stdexcept>

namespace certificate {
namespace {

using namespace std::chrono_literals;

// How long one tool run may take before it is stopped.
constexpr std::chrono::milliseconds kToolRunLimit = 60s;

const QString kCertBegin = QStringLiteral("-----BEGIN CERTIFICATE-----");
const QString kCertEnd = QStringLiteral("-----END CERTIFICATE-----");
const QString kKeyBegin = QStringLiteral("-----BEGIN PRIVATE KEY-----");
const QString kKeyEnd = QStringLiteral("-----END PRIVATE KEY-----");

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// An empty file only its owner can read, for the tool to write the private key into.
bool prepareOwnerOnlyFile(const QString &path)
{
    QFile::remove(path);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    out.close();
    return QFile::setPermissions(path, kOwnerOnly);
}

struct Run {
    const char *name;
    QStringList (*arguments)(const QString &file, const QString &out);
};

} // namespace

QStringList subFilePaths()
{
    const QDir dir(openssl::opensslDir());
    return {dir.filePath(QStringLiteral("clientKey.pem")), dir.filePath(QStringLiteral("clientCert.pem")),
            dir.filePath(QStringLiteral("rootCA.pem"))};
}

void removeCertificateSubFiles()
{
    for (const QString &path : subFilePaths())
        QFile::remove(path);
}

QCoro::Task<bool> convertCertificateFile(QStringList arguments, QString password)
{
    const auto runner = ProcessRunner::instance();
    const ProcessOutcome outcome = co_await runner->run(openssl::opensslExecutablePath(), arguments,
                                                        password.toUtf8() + '\n', timing::scaled(kToolRunLimit));
    if (outcome.succeeded())
        co_return true;
    if (outcome.started && outcome.finished)
        request_log::print(QStringLiteral("convertCertificateFile -> ") + QString::number(outcome.exitCode));
    else
        request_log::print(QStringLiteral("convertCertificateFile -> ") + outcome.error);
    co_return false;
}

QCoro::Task<QStringList> convertCertificateFileToCertificateSubFile(QString file, QString password)
{
    static const std::array<Run, 3> runs{{
        {"clientKey",
         [](const QString &in, const QString &out) {
             return QStringList{"pkcs12", "-in", in, "-nocerts", "-out", out, "-nodes", "-passin", "stdin"};
         }},
        {"clientCert",
         [](const QString &in, const QString &out) {
             return QStringList{"pkcs12", "-in", in, "-out", out, "-clcerts", "-nokeys", "-nodes", "-passin", "stdin"};
         }},
        {"rootCA",
         [](const QString &in, const QString &out) {
             return QStringList{"pkcs12", "-in", in, "-out", out, "-cacerts", "-nokeys", "-nodes", "-passin", "stdin"};
         }},
    }};

    // Only the key run writes key material: the certificate runs leave keys out ("-nokeys"),
    // which the tool would otherwise write into every output.
    removeCertificateSubFiles();
    QStringList outputs = subFilePaths();
    QStringList failed;
    for (size_t i = 0; i < runs.size(); ++i) {
        const QString out = outputs[int(i)];
        const bool isKey = i == 0;
        bool ok = !isKey || prepareOwnerOnlyFile(out);
        if (ok)
            ok = co_await convertCertificateFile(runs[i].arguments(file, out), password);
        if (ok && isKey)
            ok = QFile::setPermissions(out, kOwnerOnly);
        if (!ok) {
            QFile::remove(out);
            failed << QString::fromLatin1(runs[i].name);
            outputs[int(i)].clear();
        }
    }
    if (!failed.isEmpty())
        ToastService::showToast(translate(QStringLiteral("uncompressFail"),
                                          {{QStringLiteral("name"), failed.join(QStringLiteral("、"))}}));
    co_return outputs;
}

QString readCertificateFileData(const QString &path, const QString &beginLine, const QString &endLine)
{
    request_log::print(QStringLiteral("path -> ") + path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()).toStdString());
    const QString text = QString::fromUtf8(in.readAll());
    const qsizetype begin = text.indexOf(beginLine);
    const qsizetype end = text.indexOf(endLine);
    if (beginLine.isEmpty() || endLine.isEmpty() || begin < 0 || end < 0 || end < begin) {
        ToastService::showToast(translate(QStringLiteral("invalidCertificate")));
        return {};
    }
    const QString block = text.mid(begin, end + endLine.size() - begin);
    if (!beginLine.contains(QStringLiteral("PRIVATE KEY")))
        request_log::print(QStringLiteral("result -> ") + block);
    return block;
}

QString readClientCertCertificateFileData(const QString &path)
{
    return readCertificateFileData(path, kCertBegin, kCertEnd);
}

QString readClientKeyCertificateFileData(const QString &path)
{
    return readCertificateFileData(path, kKeyBegin, kKeyEnd);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> writeCertificateFileData(QString printerId, QString commandName,
                                                                            QString pemText)
{
    using request_log::Secrecy;
    request_log::print(QStringLiteral("-----------下发证书数据start---------------"));
    const QString doCommand = custom_instruction::doCommand(commandName);
    const promise::Reply announced = co_await promise::getWriteData(printerId, doCommand);
    request_log::print(QStringLiteral("do -> ")
                       + (announced ? request_log::describe(*announced, Secrecy::plain) : QStringLiteral("null")));

    const QString data = hex_transfer::strToHexString(pemText);
    const promise::Reply stored = co_await promise::getResponseDataOld(printerId, data, 3, Secrecy::secret);
    request_log::print(QStringLiteral("getWriteData -> ")
                       + (stored ? request_log::describe(*stored, Secrecy::secret) : QStringLiteral("null")));
    request_log::print(QStringLiteral("-----------下发证书数据 end---------------"));
    co_return stored;
}

} // namespace certificate
