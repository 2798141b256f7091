#include "core/tool/localization.h"

#include "core/tool/app_paths.h"
#include "core/tool/app_preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <stdexcept>

Localization &Localization::instance()
{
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
    locale.replace(QLatin1Char('_'), QLatin1Char('-'));
    return locale;
}
} // namespace

bool Localization::load(const QString &locale, QString *error)
{
    QFile file(QDir(AppPaths::assetsDir()).filePath("lang/" + locale + ".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.fileName() + ": " + file.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!doc.isObject()) {
        if (error)
            *error = file.fileName() + ": " + parse.errorString();
        return false;
    }
    QHash<QString, QString> texts;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        texts.insert(it.key(), it.value().toString());
    _texts = std::move(texts);
    _locale = locale;
    return true;
}

void Localization::init()
{
    QString wanted;
    if (const auto saved = AppPreferences::value(QStringLiteral("locale")))
        wanted = normalised(saved->toString());
    if (!supportedLocales().contains(wanted)) {
        const QString system = normalised(QLocale::system().name());
        wanted = supportedLocales().contains(system) ? system : fallbackLocale();
    }
    QString error;
    if (!load(wanted, &error) && !load(fallbackLocale(), &error))
        throw std::runtime_error(error.toStdString());
}

bool Localization::setLocale(const QString &locale)
{
    const QString wanted = normalised(locale);
    if (!supportedLocales().contains(wanted) || !load(wanted, nullptr))
        return false;
    AppPreferences::setValue(QStringLiteral("locale"), wanted);
    emit localeChanged(wanted);
    return true;
}

QString Localization::text(const QString &key, const QVariantMap &named, const QStringList &positional) const
{
    QString result = _texts.value(key, key);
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
