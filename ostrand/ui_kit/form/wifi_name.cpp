#include "ui_kit/form/wifi_name.h"

#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <mutex>

namespace {

std::mutex providerMutex;
std::shared_ptr<WifiNameProvider> installedProvider;

// Runs a program directly and answers its standard output, none when it could not start,
// did not finish in time or failed.
QCoro::Task<std::optional<QByteArray>> outputOf(QString program, QStringList arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite, timing::scaled(std::chrono::milliseconds(2000)));
    if (!started)
        co_return std::nullopt;
    const bool finished = co_await qCoro(process).waitForFinished(timing::scaled(std::chrono::milliseconds(3000)));
    if (!finished) {
        process.kill();
        process.waitForFinished(100);
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return process.readAllStandardOutput();
}

} // namespace

std::shared_ptr<WifiNameProvider> WifiNameProvider::instance()
{
    std::lock_guard lock(providerMutex);
    if (!installedProvider)
        installedProvider = std::make_shared<LinuxWifiNameProvider>();
    return installedProvider;
}

void WifiNameProvider::setInstance(std::shared_ptr<WifiNameProvider> provider)
{
    std::lock_guard lock(providerMutex);
    installedProvider = std::move(provider);
}

std::optional<QString> LinuxWifiNameProvider::parseNmcliLine(const QString &output)
{
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("yes:")))
            continue;
        QString ssid;
        const QString escaped = line.mid(4).trimmed();
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            if (escaped.at(i) == QLatin1Char('\\') && i + 1 < escaped.size())
                ++i;
            ssid += escaped.at(i);
        }
        if (!ssid.isEmpty())
            return ssid;
    }
    return std::nullopt;
}

bool LinuxWifiNameProvider::toolAvailable() const
{
    return !QStandardPaths::findExecutable(QStringLiteral("iwgetid")).isEmpty()
           || !QStandardPaths::findExecutable(QStringLiteral("nmcli")).isEmpty();
}

QCoro::Task<std::optional<QString>> LinuxWifiNameProvider::currentNetworkName()
{
    // (Texts are made outside the awaiting expressions: g++ 12 cannot compile a string
    // literal macro inside them.)
    const QString iwgetid = QString::fromLatin1("iwgetid");
    const QStringList iwgetidArguments{QString::fromLatin1("-r")};
    const QString nmcli = QString::fromLatin1("nmcli");
    const QStringList nmcliArguments = QString::fromLatin1("-t -f ACTIVE,SSID device wifi").split(QLatin1Char(' '));
    try {
        const std::optional<QByteArray> direct = co_await outputOf(iwgetid, iwgetidArguments);
        if (direct) {
            const QString name = QString::fromUtf8(*direct).trimmed();
            if (!name.isEmpty())
                co_return name;
        }
        const std::optional<QByteArray> listed = co_await outputOf(nmcli, nmcliArguments);
        if (listed)
            co_return parseNmcliLine(QString::fromUtf8(*listed));
    } catch (const std::exception &error) {
        LogUtils::d(QString::fromLatin1("wifi name error: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

namespace wifi_name {

std::optional<QString> fixWifiNameEncoding(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    QString cleaned = *name;
    cleaned.remove(QLatin1Char('"'));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return cleaned;
    try {
        bool narrow = true;
        bool beyondAscii = false;
        for (const QChar c : cleaned) {
            narrow = narrow && c.unicode() < 256;
            beyondAscii = beyondAscii || c.unicode() >= 128;
        }
        if (!narrow || !beyondAscii)
            return cleaned;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = decoder(cleaned.toLatin1());
        // Only a complete, valid UTF-8 sequence is taken: a real name such as "Café" (whose
        // é is not UTF-8 on its own) stays as it is.
        if (!decoder.hasError() && !decoded.isEmpty())
            return decoded;
        return cleaned;
    } catch (const std::exception &error) {
        LogUtils::d(QStringLiteral("_fixWifiNameEncoding error: ") + QString::fromUtf8(error.what()));
        return cleaned;
    }
}

} // namespace wifi_name
