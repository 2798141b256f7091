/*
 * Holds the installed Wi-Fi name service for the whole process and repairs network names whose
 * UTF-8 bytes were read as single characters. The two parts share no state: the provider is
 * guarded by a mutex, and the name repair works on its argument alone.
 */
#include "ui_kit/form/wifi_name.h"

#include "core/tool/log_utils.h"

#include <QStringDecoder>

#include <mutex>

namespace {
std::mutex providerMutex;
std::shared_ptr<engine::WifiNetwork> installedProvider;
} // namespace

std::shared_ptr<engine::WifiNetwork> WifiNameProvider::instance()
{
    std::lock_guard lock(providerMutex);
    // The caller gets its own shared pointer, so the service stays alive for it even if
    // setInstance replaces it meanwhile.
    return installedProvider;
}

void WifiNameProvider::setInstance(std::shared_ptr<engine::WifiNetwork> provider)
{
    std::lock_guard lock(providerMutex);
    installedProvider = std::move(provider);
}

namespace wifi_name {

std::optional<QString> fixWifiNameEncoding(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    QString cleaned = *name;
    // Every double quote goes, including those inside the name.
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
        // A character above 255 cannot be a single byte, and pure ASCII reads the same either way,
        // so neither needs decoding.
        if (!narrow || !beyondAscii)
            return cleaned;
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        // Storing the result as a QString runs the decoding now, before hasError is asked. The
        // characters C3 A9 become the single character é.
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
