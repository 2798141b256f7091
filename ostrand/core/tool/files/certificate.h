#pragma once
// Certificates for the printers' enterprise Wi-Fi: splitting a PKCS#12 file into PEM files with
// the certificate tool, reading the PEM blocks, and sending one PEM text to a printer.
//
// Secrets: the PKCS#12 password reaches the tool on its standard input ("-passin stdin"), never
// on its command line; no password, key text or tool output is printed or logged. The
// unencrypted private key file is readable by its owner only; the job that split the file
// removes the outputs when it ends (removeCertificateSubFiles, or a SubFilesCleanup).
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace certificate {

// The split's outputs in the certificate tool folder, in this order: "clientKey.pem",
// "clientCert.pem", "rootCA.pem".
QStringList subFilePaths();

// Splits the PKCS#12 file with three tool runs, one after the other: the private key, the
// client certificate, the CA certificates. Answers the three output paths in that order, each
// replaced by the empty text when its run failed; when any failed, shows the toast
// "uncompressFail" naming the failed parts ("clientKey", "clientCert", "rootCA", joined by
// "、"). Outputs of an earlier split are removed first. Never raises.
QCoro::Task<QStringList> convertCertificateFileToCertificateSubFile(QString file, QString password);

// One tool run with the arguments, the password written to its standard input: true when the
// tool started and ended with exit code 0; else prints "convertCertificateFile -> " and the
// exit code or the cause. Never raises.
QCoro::Task<bool> convertCertificateFile(QStringList arguments, QString password);

// Deletes the split's outputs that exist; errors are ignored.
void removeCertificateSubFiles();

// Removes the split's outputs when it goes out of scope (hold one for the job that splits).
class SubFilesCleanup {
public:
    SubFilesCleanup() = default;
    ~SubFilesCleanup() { removeCertificateSubFiles(); }
    SubFilesCleanup(const SubFilesCleanup &) = delete;
    SubFilesCleanup &operator=(const SubFilesCleanup &) = delete;
};

// The text of the file from the first begin line to the end of the first end line, both
// included. When either is missing, or the end comes first: the toast "invalidCertificate" and
// the empty text. Raises std::runtime_error when the file cannot be read. Private key blocks
// are never printed.
QString readCertificateFileData(const QString &path, const QString &beginLine, const QString &endLine);
// The first certificate block (also used for the CA file).
QString readClientCertCertificateFileData(const QString &path);
// The first unencrypted PKCS#8 private key block.
QString readClientKeyCertificateFileData(const QString &path);

// Sends one PEM text to a printer: the do command of the name ("wifi_client_cert",
// "wifi_client_key", "wifi_root_ca") with "WriteData", then the text's UTF-8 bytes with
// "WriteAndReadDataExist". Answers the second reply (code 0: stored), or no value when the
// print service gave none. The text never reaches a log. Raises
// custom_instruction::CommandError for a command name that cannot be sent.
QCoro::Task<std::optional<nlohmann::ordered_json>> writeCertificateFileData(QString printerId, QString commandName,
                                                                            QString pemText);

} // namespace certificate
