/*
 * Keeps one table of translated texts in memory and looks keys up in it. init() picks a locale at
 * start and setLocale() switches it later; both go through load(), which reads and decodes the
 * file before it touches the table. Until one of them has succeeded the table is empty and text()
 * answers the keys themselves. The members carry no lock.
 */
#include "core/tool/localization.h"

#include "core/tool/app_paths.h"
#include "core/tool/app_preferences.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <stdexcept>

Localization &Localization::instance()
{
    // The object is never deleted, so the reference stays valid while other static objects are
    // destroyed at exit.
    static Localization *self = new Localization;
    return *self;
}

const QStringList &Localization::supportedLocales()
{
    static const QStringList locales{"en-US", "zh-CN", "zh-HK", "pt-PT", "ru-RU", "ko-KR", "ja-JP", "fa-IR"};
    return locales;
}

namespace {
QString normalised(QString locale)
{
    // Saved and system names may use an underscore; "ja_JP" becomes "ja-JP", the form used by the
    // supported list and the file names.
    locale.replace(QLatin1Char('_'), QLatin1Char('-'));
    return locale;
}
} // namespace

std::optional<QHash<QString, QString>> Localization::decodeTexts(const QByteArray &content, QString *error)
{
    nlohmann::ordered_json object;
    try {
        object = json_input::parseObject(std::string_view(content.constData(), std::size_t(content.size())),
                                         "the language file");
    } catch (const json_input::Error &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    QHash<QString, QString> texts;
    // A value that is not a string still gets its key, with an empty text. hasKey() is then true
    // and text() answers empty, not the key.
    for (const auto &[key, value] : object.items())
        texts.insert(QString::fromStdString(key),
                     value.is_string() ? QString::fromStdString(value.get_ref<const std::string &>()) : QString());
    return texts;
}

bool Localization::load(const QString &locale, QString *error)
{
    QFile file(QDir(AppPaths::assetsDir()).filePath("lang/" + locale + ".json"));
    const auto refuse = [&](const QString &why) {
        const QString message = file.fileName() + ": " + why;
        LogUtils::d(QStringLiteral("language file not loaded: ") + message);
        if (error)
            *error = message;
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    QString why;
    std::optional<QHash<QString, QString>> texts = decodeTexts(file.readAll(), &why);
    if (!texts)
        return refuse(why);
    // Both members change only after the whole file has decoded, so a failed load leaves the
    // previous locale working.
    _texts = std::move(*texts);
    _locale = locale;
    return true;
}

void Localization::init()
{
    QString wanted;
    if (const auto saved = AppPreferences::value(QStringLiteral("locale")))
        wanted = normalised(saved->toString());
    // With nothing saved, wanted is still empty and fails this test too, which leads to the system
    // locale.
    if (!supportedLocales().contains(wanted)) {
        const QString system = normalised(QLocale::system().name());
        wanted = supportedLocales().contains(system) ? system : fallbackLocale();
    }
    QString error;
    // The second attempt overwrites error, so the exception gives the reason for the fallback
    // file, not for the locale first wanted.
    if (!load(wanted, &error) && !load(fallbackLocale(), &error))
        throw std::runtime_error(error.toStdString());
}

bool Localization::setLocale(const QString &locale)
{
    const QString wanted = normalised(locale);
    // The list is checked first because load() builds a file name from the locale. The || skips
    // load() for an unsupported one.
    if (!supportedLocales().contains(wanted) || !load(wanted, nullptr))
        return false;
    AppPreferences::setValue(QStringLiteral("locale"), wanted);
    emit localeChanged(wanted);
    return true;
}

QString Localization::text(const QString &key, const QVariantMap &named, const QStringList &positional) const
{
    QString result = _texts.value(key, key);
    // Named placeholders are replaced first, then the numbered ones: "{0} of {1}" with "3" and "8"
    // gives "3 of 8".
    for (auto it = named.begin(); it != named.end(); ++it)
        result.replace("{" + it.key() + "}", it.value().toString());
    for (int i = 0; i < positional.size(); ++i)
        result.replace("{" + QString::number(i) + "}", positional.at(i));
    return result;
}

QString translate(const QString &key, const QVariantMap &named, const QStringList &positional)
{
    return Localization::instance().text(key, named, positional);
}
