#pragma once
// Operator texts: translation keys looked up in <assets>/lang/<language>-<country>.json.
// The locale in use is saved in the preferences under "locale" whenever it changes and restored
// at the next start; with nothing saved, the system locale when supported, else en-US.
// Text direction stays left-to-right for every locale.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Localization : public QObject {
    Q_OBJECT
public:
    static Localization &instance();

    // The supported locales, in order ("en-US", "zh-CN", ...), and the fallback.
    static const QStringList &supportedLocales();
    static QString fallbackLocale() { return QStringLiteral("en-US"); }

    // Reads the saved "locale" (or the system locale) and loads its file; throws
    // std::runtime_error when no translation file can be loaded.
    void init();
    // Makes a locale current ("ja-JP" or "ja_JP"), loads it and saves it under "locale".
    // Answers false (and changes nothing) for an unsupported locale or an unreadable file.
    bool setLocale(const QString &locale);
    QString currentLocale() const { return _locale; }
    bool hasKey(const QString &key) const { return _texts.contains(key); }

    // The text of a key with "{name}" replaced from named and "{0}", "{1}"... from positional.
    // A key without a text answers the key itself.
    QString text(const QString &key, const QVariantMap &named = {}, const QStringList &positional = {}) const;

    // The texts of a language file's content: a JSON object of key to text (a value that is
    // not a text reads as the empty text). None, and why in *error, for anything else.
    static std::optional<QHash<QString, QString>> decodeTexts(const QByteArray &content, QString *error);

signals:
    void localeChanged(const QString &locale);

private:
    bool load(const QString &locale, QString *error);
    QString _locale;
    QHash<QString, QString> _texts;
};

// Shorthand for Localization::instance().text(...).
QString translate(const QString &key, const QVariantMap &named = {}, const QStringList &positional = {});
