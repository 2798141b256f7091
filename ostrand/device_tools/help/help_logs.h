#pragma once
// HelpLogs: the help page of the settings navigation. Four panels on one scrolling white page:
// "about" (the version, read from the asset VersionConfig.ini or else the package version),
// "multiLanguage" (the interface language: a choice of eight, applied with "setting"),
// "detectionUpdate" (the update state) and "preferenceSettings" (four switches stored in the
// preferences and obeyed by other pages; the page reads them at every redraw).
//
// Applying a language sets the application's locale, writes one operation-log line for the
// logged-in operator ("switch", the locale code, "Language", translated) and fetches the update
// state again. A language picked and not applied is replaced by the current locale whenever the
// language changes. GUI thread only.
#include "ui_kit/get_app_version.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class InsButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class SelectWidget;

class HelpLogs : public QWidget {
    Q_OBJECT
public:
    // One language of the choice: its label (translation key) and locale code ("ja_JP").
    struct Language {
        QString label;
        QString code;
    };
    static const QList<Language> &languages();

    // One preference switch: its label (translation key) and preference key.
    struct Switch {
        QString label;
        QString key;
    };
    static const QList<Switch> &switches();

    explicit HelpLogs(QWidget *parent = nullptr);

    // Reads the version text; redraws.
    QCoro::Task<void> _getAbout();
    // Fetches the update state for the chosen locale; redraws.
    QCoro::Task<void> _getPackageInfo();
    // The chosen locale becomes the application's current one ("ll_CC").
    void _getLanguage();
    // Applies the chosen locale ("setting").
    void _setLanguage();
    // A pick in the language list (only remembered).
    void pickLanguage(const QString &code);
    // A change of a preference switch.
    void setSwitch(const QString &key, bool value);

    QString chosenLocale() const { return _chosenLocale; }
    QString versionText() const { return _versionText; }
    const std::optional<AppVersion> &updateInfo() const { return _updateInfo; }

    // What the page shows.
    QLabel *versionLabel() const { return _version; }
    // The caption of the language choice.
    QLabel *languageLabel() const { return _languageLabel; }
    QLabel *serverLabel() const { return _server; }
    SelectWidget *languageSelect() const { return _languageSelect; }
    InsButton *settingButton() const { return _settingButton; }
    QLabel *updateLabel() const { return _update; }
    QCheckBox *switchBox(const QString &key) const;
    QStringList panelTitles() const;

private:
    void build();
    void redraw();
    static QCoro::Task<void> readAbout(QPointer<HelpLogs> self);
    static QCoro::Task<void> fetchUpdate(QPointer<HelpLogs> self);

    QString _chosenLocale;
    QString _versionText;
    std::optional<AppVersion> _updateInfo;

    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _content;
    QLabel *_version = nullptr;
    QLabel *_languageLabel = nullptr;
    QLabel *_server = nullptr;
    SelectWidget *_languageSelect = nullptr;
    InsButton *_settingButton = nullptr;
    QLabel *_update = nullptr;
    QList<QCheckBox *> _switchBoxes;
};
