#pragma once
// Certificate test material made by the real openssl program: a CA, a client key and
// certificate, and PKCS#12 files of them with the CA ("good.p12") and without it ("noca.p12"),
// exported under a given password. Made once per password; `error` names the openssl step that
// failed (empty when all files are in place). Also reads one PEM block out of a file.
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// The first "-----BEGIN label-----" ... "-----END label-----" block of the file, or "".
inline QString pemBlock(const QString &path, const QString &label)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const QString begin = "-----BEGIN " + label + "-----";
    const QString end = "-----END " + label + "-----";
    const qsizetype b = text.indexOf(begin);
    const qsizetype e = text.indexOf(end);
    return b < 0 || e < 0 ? QString() : text.mid(b, e + end.size() - b);
}

class Pkcs12Files {
public:
    static Pkcs12Files &get(const QString &password)
    {
        static QMap<QString, std::shared_ptr<Pkcs12Files>> made;
        auto &files = made[password];
        if (!files)
            files.reset(new Pkcs12Files(password));
        return *files;
    }
    QString file(const QString &name) const { return _dir.filePath(name); }
    QString error;

private:
    explicit Pkcs12Files(const QString &password)
    {
        const QString pass = "pass:" + password;
        const QList<QStringList> steps{
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out", file("ca.crt"),
             "-subj", "/CN=Quorvane Test CA", "-days", "2"},
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", file("client.key"), "-out", file("client.csr"),
             "-subj", "/CN=printer-client"},
            {"x509", "-req", "-in", file("client.csr"), "-CA", file("ca.crt"), "-CAkey", file("ca.key"),
             "-CAcreateserial", "-out", file("client.crt"), "-days", "2"},
            {"pkcs12", "-export", "-inkey", file("client.key"), "-in", file("client.crt"), "-certfile", file("ca.crt"),
             "-out", file("good.p12"), "-passout", pass},
            {"pkcs12", "-export", "-inkey", file("client.key"), "-in", file("client.crt"), "-out", file("noca.p12"),
             "-passout", pass},
        };
        for (const QStringList &args : steps) {
            QProcess p;
            p.start("openssl", args);
            if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                error = "openssl " + args.first() + " failed: " + QString::fromUtf8(p.readAllStandardError());
                return;
            }
        }
    }
    QTemporaryDir _dir;
};

} // namespace testsupport
