/*
 * Finds the name of the Wi-Fi network in use. On Windows the win_wifi layer is asked and its bytes
 * are converted; elsewhere linuxNetworkName runs iwgetid and, if that yields no name, nmcli, both
 * through outputOf. A missing tool, an overrun, a failed run or an exception all end as no name,
 * so callers have a single case to handle.
 */
#include "desktop_wifi.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>

#ifdef _WIN32
#include "win/win_wifi.h"
#endif

namespace desktop_wifi {
namespace {

// Runs a program found on the search path directly and answers its standard output, none when
// it is not installed, could not start, did not finish in time or failed.
QCoro::Task<std::optional<QByteArray>> outputOf(QString program, QStringList arguments, ToolLimits limits)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    // Keeps the tool's warnings on standard error out of the text that is parsed later.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite, limits.start);
    if (!started)
        co_return std::nullopt;
    const bool finished = co_await qCoro(process).waitForFinished(limits.finish);
    if (!finished) {
        process.kill();
        // Gives the killed process up to 100 ms to end before the QProcess is destroyed on return.
        // Unlike the awaited waits above, this one blocks the thread.
        process.waitForFinished(100);
        co_return std::nullopt;
    }
    // Both checks are needed, since the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return process.readAllStandardOutput();
}

} // namespace

std::optional<QString> parseNmcliLine(const QString &output)
{
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("yes:")))
            continue;
        QString ssid;
        const QString escaped = line.mid(4).trimmed();
        // A backslash is skipped and the character after it taken as it is: "Office\:2" becomes
        // "Office:2", and a doubled backslash becomes one. A lone backslash at the very end has
        // nothing to escape and stays.
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            if (escaped.at(i) == QLatin1Char('\\') && i + 1 < escaped.size())
                ++i;
            ssid += escaped.at(i);
        }
        // An active entry with an empty name is passed over, and the search goes on with the next
        // line.
        if (!ssid.isEmpty())
            return ssid;
    }
    return std::nullopt;
}

QString fromSsidBytes(const std::string &bytes)
{
    // Latin-1 maps each byte to the character of the same number, so none is lost: the bytes C3 A9
    // become two characters, U+00C3 and U+00A9. The explicit length keeps zero bytes too.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

bool linuxToolAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("iwgetid")).isEmpty()
           || !QStandardPaths::findExecutable(QStringLiteral("nmcli")).isEmpty();
}

QCoro::Task<std::optional<QString>> linuxNetworkName(ToolLimits limits)
{
    // (Texts are made outside the awaiting expressions: g++ 12 cannot compile a string
    // literal macro inside them.)
    const QString iwgetid = QString::fromLatin1("iwgetid");
    const QStringList iwgetidArguments{QString::fromLatin1("-r")};
    const QString nmcli = QString::fromLatin1("nmcli");
    // No shell splits the line, so it is cut at the spaces here into five arguments; "ACTIVE,SSID"
    // stays one.
    const QStringList nmcliArguments = QString::fromLatin1("-t -f ACTIVE,SSID device wifi").split(QLatin1Char(' '));
    const std::optional<QByteArray> direct = co_await outputOf(iwgetid, iwgetidArguments, limits);
    if (direct) {
        const QString name = QString::fromUtf8(*direct).trimmed();
        if (!name.isEmpty())
            co_return name;
    }
    // Reached when iwgetid is missing, fails or prints only blanks. The limits apply to each tool
    // afresh, so with the defaults two slow tools can take about 10 seconds together.
    const std::optional<QByteArray> listed = co_await outputOf(nmcli, nmcliArguments, limits);
    if (listed)
        co_return parseNmcliLine(QString::fromUtf8(*listed));
    co_return std::nullopt;
}

bool DesktopWifiNetwork::toolAvailable() const
{
#ifdef _WIN32
    return true;
#else
    return linuxToolAvailable();
#endif
}

QCoro::Task<std::optional<QString>> DesktopWifiNetwork::currentNetworkName()
{
    // The await stays inside the try so that an exception from the awaited task is caught here as
    // well.
    try {
#ifdef _WIN32
        const std::optional<std::string> name = win_wifi::CurrentNetworkName();
        co_return name ? std::optional<QString>(fromSsidBytes(*name)) : std::nullopt;
#else
        co_return co_await linuxNetworkName();
#endif
    } catch (...) {
        // Unknown, as promised: the form then keeps its value.
    }
    co_return std::nullopt;
}

} // namespace desktop_wifi
