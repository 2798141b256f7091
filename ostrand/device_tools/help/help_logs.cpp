/*
 * Builds a scrolling settings page from four panels and keeps what they show in line with the
 * stored values. The language, version and update values live in members, and redraw() copies them
 * into the widgets, so a rebuild loses none of them. build() replaces the whole panel tree when
 * the locale changes, because captions are translated only at creation, and it ends in redraw().
 * The switches have no copy in the page: a toggle writes the preference, and the following redraw
 * reads it back from there.
 */
#include "device_tools/help/help_logs.h"

#include "core/tool/app_preferences.h"
#include "core/tool/config/sort_print_dll.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "databases/logs_code.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/select_widget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Plain function pointers let the four switches share one code path in setSwitch() and redraw().
struct SwitchAccess {
    bool (*get)();
    void (*set)(bool);
    void (*forget)(); // what turning the switch off also removes (may be null)
};

// The comparison is with the preference key of a Switch, not its label. The last return serves
// "autoReadPortSetting" and also takes every key not matched above, so a new switch needs its own
// branch or it would read and write the port preference.
SwitchAccess accessOf(const QString &key)
{
    if (key == QLatin1String("autoReadBasicSetting"))
        return {&AppPreferences::getAutoReadBasicSetting, &AppPreferences::setAutoReadBasicSetting, nullptr};
    if (key == QLatin1String("autoSavePrinterFirmwarePath"))
        return {&AppPreferences::getAutoSavePrinterFirmwarePath, &AppPreferences::setAutoSavePrinterFirmwarePath,
                &AppPreferences::clearPrinterFirmwarePath};
    if (key == QLatin1String("autoSaveVectorFontPath"))
        return {&AppPreferences::getAutoSaveVectorFontPath, &AppPreferences::setAutoSaveVectorFontPath,
                &AppPreferences::clearVectorFontPath};
    return {&AppPreferences::getAutoReadPortSetting, &AppPreferences::setAutoReadPortSetting, nullptr};
}

QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Built once on first use, so the returned reference stays valid. The order here is the order of
// the options, and the codes use an underscore, the form _getLanguage() converts to.
const QList<HelpLogs::Language> &HelpLogs::languages()
{
    static const QList<Language> list = {
        {"english", "en_US"},  {"chinese", "zh_CN"}, {"chineseTra", "zh_HK"}, {"portuguese", "pt_PT"},
        {"russian", "ru_RU"},  {"korean", "ko_KR"},  {"japanese", "ja_JP"},   {"Farsi", "fa_IR"},
    };
    return list;
}

// The position in this list is also the position in _switchBoxes: build() appends one box per
// entry, and redraw() and switchBox() look them up by the same index.
const QList<HelpLogs::Switch> &HelpLogs::switches()
{
    static const QList<Switch> list = {
        {"autoReadConfig", "autoReadBasicSetting"},
        {"autoSavePrinterFirmware", "autoSavePrinterFirmwarePath"},
        {"autoSaveVectorFontPath", "autoSaveVectorFontPath"},
        {"autoReadPortConfig", "autoReadPortSetting"},
    };
    return list;
}

HelpLogs::HelpLogs(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, Qt::white);
    body->setPalette(pal);
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(20, 20, 20, 20);
    // The body gets its layout before this call because QScrollArea does not show a widget whose
    // layout is set afterwards.
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The locale has to be known before build(), whose closing redraw() selects it in the language
    // list.
    _getLanguage();
    build();
    // A language switch changes the page's surroundings: the chosen locale follows the current
    // one and every text is drawn again.
    connect(&Localization::instance(), &Localization::localeChanged, this, [this] {
        _getLanguage();
        build();
    });
    // Both reads end in redraw(), so they start once the labels exist.
    spawn(_getAbout());
    spawn(_getPackageInfo());
}

// Hyphens become underscores so that the value equals an option's code: "ja-JP" turns into
// "ja_JP", which the select can match.
void HelpLogs::_getLanguage()
{
    _chosenLocale = Localization::instance().currentLocale();
    _chosenLocale.replace(u'-', u'_');
}

// The work is in a static coroutine that receives a QPointer, so its frame holds a guarded pointer
// to the page rather than a bare this.
QCoro::Task<void> HelpLogs::_getAbout() { return readAbout(QPointer<HelpLogs>(this)); }

QCoro::Task<void> HelpLogs::readAbout(QPointer<HelpLogs> self)
{
    QString version = QCoreApplication::applicationVersion();
    // A configured version wins over the application's own, but only if something is left after
    // trimming; a blank entry keeps the application version.
    const QString configured = sortPrintDll::getConfigByKey().trimmed();
    if (!configured.isEmpty())
        version = configured;
    if (!self)
        co_return;
    self->_versionText = version;
    self->redraw();
}

QCoro::Task<void> HelpLogs::_getPackageInfo() { return fetchUpdate(QPointer<HelpLogs>(this)); }

// The look-up uses the chosen locale, which may be a pick not yet applied. Until the first result
// arrives _updateInfo is empty, and redraw() shows the "latest" text for that too.
QCoro::Task<void> HelpLogs::fetchUpdate(QPointer<HelpLogs> self)
{
    if (!self)
        co_return;
    AppVersion info = getAppVersion::getAppUpdateInfo(self->_chosenLocale);
    self->_updateInfo = std::move(info);
    self->redraw();
}

// Nothing is applied here: the pick waits in _chosenLocale until _setLanguage(), and a locale
// change before then overwrites it.
void HelpLogs::pickLanguage(const QString &code)
{
    _chosenLocale = code;
    redraw();
}

void HelpLogs::_setLanguage()
{
    if (_chosenLocale.isEmpty())
        return;
    // A copy is taken because the localeChanged handler rewrites _chosenLocale, while both log
    // lines must name the code that was requested.
    const QString code = _chosenLocale;
    if (!Localization::instance().setLocale(code)) {
        // Nothing was switched: no operation-log line claims it was.
        LogUtils::d(QStringLiteral("switch language failed: ") + code);
        return;
    }
    LogsCode::successLog(translate(QStringLiteral("switch")) + QStringLiteral(" ") + code + QStringLiteral(" ") +
                         translate(QStringLiteral("Language")));
    spawn(_getPackageInfo());
}

// The value is stored first; turning a switch off then also drops the remembered path where
// accessOf() supplies a forget function. Turning it on removes nothing. The redraw at the end
// reads the preference again, so the box shows what is really stored.
void HelpLogs::setSwitch(const QString &key, bool value)
{
    const SwitchAccess access = accessOf(key);
    access.set(value);
    if (!value && access.forget)
        access.forget();
    debug_log::debugLog(QStringLiteral("help preference ") + key + QStringLiteral(" -> ") +
                        (value ? QStringLiteral("true") : QStringLiteral("false")));
    redraw();
}

QCheckBox *HelpLogs::switchBox(const QString &key) const
{
    // value() gives null when no box exists at that index, so an unknown key and a page without
    // boxes both return null.
    for (int i = 0; i < switches().size(); ++i)
        if (switches().at(i).key == key)
            return _switchBoxes.value(i);
    return nullptr;
}

QStringList HelpLogs::panelTitles() const
{
    QStringList out;
    // Only direct children of the current content count, so a panel nested inside another is left
    // out, as is an old tree still waiting for deletion.
    if (_content)
        for (Panel *panel : _content->findChildren<Panel *>(QString(), Qt::FindDirectChildrenOnly))
            out << panel->title();
    return out;
}

// Creates a fresh widget tree and points the label, select, button and switch members at it. Those
// raw pointers are valid only for the current _content, so each of them must be set again here
// before redraw() runs.
void HelpLogs::build()
{
    if (_content) {
        // Deletion is deferred because a rebuild can be set off from the "setting" button inside
        // this very tree, whose handler must still return. Hiding it keeps the old panels from
        // showing beside the new ones meanwhile.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget;
    auto *panels = new QVBoxLayout(_content);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(20);

    // About: the version, and the same text on the "server" row.
    auto *about = new QWidget;
    auto *aboutRows = new QVBoxLayout(about);
    auto addRow = [](QVBoxLayout *rows, const QString &caption, QLabel *value) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(caption));
        row->addWidget(value);
        row->addStretch(1);
        // Adding the row to a layout that already belongs to a widget gives the parentless caption
        // label its parent, and so its owner.
        rows->addLayout(row);
    };
    _version = textLabel(QString(), about);
    _server = textLabel(QString(), about);
    addRow(aboutRows, translate(QStringLiteral("version")), _version);
    addRow(aboutRows, translate(QStringLiteral("server")), _server);
    panels->addWidget(new Panel(translate(QStringLiteral("about")), about, false, _content));

    // Language.
    auto *language = new QWidget;
    auto *languageRows = new QVBoxLayout(language);
    _languageLabel = new QLabel(translate(QStringLiteral("language")));
    languageRows->addWidget(_languageLabel);
    auto *choice = new QHBoxLayout;
    SelectWidgetParams select;
    for (const Language &l : languages())
        select.items.append({translate(l.label), l.code});
    select.width = 300;
    select.onChange = [this](const QVariant &value) { pickLanguage(value.toString()); };
    _languageSelect = new SelectWidget(std::move(select), language);
    InsButtonParams setting;
    setting.title = QStringLiteral("setting");
    setting.onPressed = [this] { guarded([this] { _setLanguage(); }); };
    _settingButton = new InsButton(std::move(setting), language);
    choice->addWidget(_languageSelect);
    choice->addWidget(_settingButton);
    choice->addStretch(1);
    languageRows->addLayout(choice);
    panels->addWidget(new Panel(translate(QStringLiteral("multiLanguage")), language, false, _content));

    // Update state.
    auto *update = new QWidget;
    auto *updateRows = new QVBoxLayout(update);
    _update = textLabel(QString(), update);
    updateRows->addWidget(_update);
    panels->addWidget(new Panel(translate(QStringLiteral("detectionUpdate")), update, false, _content));

    // Preference switches.
    auto *prefs = new QWidget;
    auto *prefRows = new QVBoxLayout(prefs);
    // Clearing only drops the pointers; the old boxes are deleted with the old tree. Without it
    // the new boxes would start at index 4 and the lookups would hit the old ones.
    _switchBoxes.clear();
    for (const Switch &s : switches()) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(translate(s.label)));
        auto *box = new QCheckBox(prefs);
        const QString key = s.key;
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { guarded([&] { setSwitch(key, on); }); });
        row->addWidget(box);
        row->addStretch(1);
        prefRows->addLayout(row);
        _switchBoxes.append(box);
    }
    panels->addWidget(new Panel(translate(QStringLiteral("preferenceSettings")), prefs, false, _content));
    // The stretch takes up spare height, so the panels stay together at the top.
    panels->addStretch(1);

    _column->addWidget(_content);
    redraw();
}

// Safe to call before the first build(), when it does nothing; the values stay in the members for
// the next call.
void HelpLogs::redraw()
{
    if (!_content)
        return;
    _version->setText(_versionText);
    _server->setText(_versionText);
    _languageSelect->setValue(QVariant(_chosenLocale));
    // The update look-up of this program never reports an update.
    _update->setText(_updateInfo && _updateInfo->hasUpdate ? _updateInfo->latestVersion
                                                           : translate(QStringLiteral("latest")));
    for (int i = 0; i < switches().size(); ++i) {
        QCheckBox *box = _switchBoxes.at(i);
        const bool stored = accessOf(switches().at(i).key).get();
        if (box->isChecked() != stored) {
            // Without the blocker, setChecked() would emit toggled and run setSwitch(), writing
            // back a value just read and redrawing again. A new box starts unchecked, so a stored
            // true is put in silently here.
            const QSignalBlocker quiet(box);
            box->setChecked(stored);
        }
    }
}
