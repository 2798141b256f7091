/*
 * Draws the update page from AdvancedSetBloc's state and passes clicks and drops back to it.
 * buildPanels() makes one panel for each entry the bloc offers and records its controls in _parts;
 * redraw() then copies the chosen paths and the version text into them. New panels start without
 * these values, so each rebuild has to be followed by a redraw. Rebuilds come from a language
 * change or from followConfiguration(), which runs when the printer configuration is read again
 * and when the page is shown.
 */
#include "system_setting/advanced_set/advanced_set.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/advanced_set/cloud_firmware_view.h"
#include "system_setting/advanced_set/progress_dialog.h"
#include "system_setting/advanced_set/web_batch_dialog.h"
#include "system_setting/advanced_set/web_file_panel.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// With translated false the title is shown as it stands, as the "..." of the file chooser needs.
InsButton *button(const QString &key, std::function<void()> onPressed, QWidget *parent, bool translated = true)
{
    InsButtonParams params;
    params.title = key;
    params.translateTitle = translated;
    params.minWidth = Dim::w(100);
    params.onPressed = std::move(onPressed);
    return new InsButton(std::move(params), parent);
}

// The read-only counterpart of AdvancedSetBloc::pathOfKind(); the two have to map each kind to the
// same field.
QString pathOf(const AdvancedSetState &state, update_kinds::Kind kind)
{
    using K = update_kinds::Kind;
    switch (kind) {
    case K::printerFirmware: return state.firmwarePath;
    case K::wifiFirmware: return state.wifiFirmwarePath;
    case K::font: return state.fontPath;
    case K::screenResource: return state.screenResourcePath;
    case K::screenFirmware: return state.screenFirmwarePath;
    case K::btFirmware: return state.btFirmwarePath;
    case K::webFile: return state.webFilePath;
    }
    return {};
}

} // namespace

// The bloc is created in the initialiser list because buildPanels() already asks it for its
// panels.
AdvancedSet::AdvancedSet(QWidget *parent) : QWidget(parent), _bloc(new AdvancedSetBloc(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll);
    buildPanels();
    // A language change made elsewhere (the help page): the panels are built again in it; the
    // chosen paths live in the state and are shown again.
    connect(&Localization::instance(), &Localization::localeChanged, this, [this] {
        // The new fields are empty until redraw() puts the paths back.
        buildPanels();
        redraw();
    });

    // The model in use can change while the page is kept (a model chosen without a printer,
    // another printer connected): the page shows the panels of the configuration in use.
    HttpApi::readPrinterConfigCount.listen(this, [this](const QString &) {
        // Waits for the next turn of the event loop, so the panels are not replaced while the code
        // that announced the change is still running. With this as context, the call is dropped if
        // the page is gone by then.
        QTimer::singleShot(0, this, [this] { followConfiguration(); });
    });

    // The bloc asks for the dialog through this function, so the page supplies the parent widget.
    _bloc->setCloudDialogOpener([this](QString machineType, QString address) {
        return CloudFirmwareDialog::open(this, std::move(machineType), std::move(address));
    });
    connect(_bloc, &AdvancedSetBloc::stateChanged, this, &AdvancedSet::redraw);
    connect(_bloc, &AdvancedSetBloc::progressDialogRequested, this,
            [this] { _progressDialog = progress_dialog::open(_bloc, this); });
    connect(_bloc, &AdvancedSetBloc::webDialogRequested, this,
            [this] { _webDialog = web_batch_dialog::open(_bloc, this); });
    redraw();
}

void AdvancedSet::followConfiguration()
{
    // When the configuration differs, the bloc publishes before it returns true. That first redraw
    // still works on the old panels, which exist until buildPanels() below replaces them; the
    // second one fills the new panels.
    if (!_bloc->followConfiguration())
        return;
    buildPanels();
    redraw();
}

// Catches up with a configuration that changed while the page was hidden.
void AdvancedSet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followConfiguration();
}

void AdvancedSet::buildPanels()
{
    // These pointers lead into the old list, which is about to go. Clearing them first also leaves
    // nullptr for controls the new configuration doesn't offer, as the accessors promise.
    _parts.clear();
    _cloud = nullptr;
    _query = nullptr;
    _version = nullptr;
    _web = nullptr;
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("advancedSetList"));
    list->setStyleSheet(QStringLiteral("#advancedSetList { background: white; }"));
    auto *column = new QVBoxLayout(list);
    for (const auto &panel : _bloc->panels())
        column->addWidget(buildPanel(panel));
    // Takes up the spare height, so the panels stay together at the top.
    column->addStretch(1);
    // setWidget() would delete the previous list at once. Taking it out and using deleteLater()
    // keeps its controls alive until the event loop runs again, in case the rebuild was started
    // from a handler of one of them.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(list);
}

QWidget *AdvancedSet::buildPanel(const update_kinds::UpdatePanel &panel)
{
    if (panel.kind == Kind::webFile) {
        _web = new WebFilePanel(_bloc);
        auto *box = new Panel(translate(panel.titleKey), _web);
        // The web panel makes its own controls, and its download button takes the place of the
        // start button.
        _parts.insert(panel.kind, Parts{box, _web->field(), _web->chooseButton(), _web->downButton()});
        return box;
    }
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    auto *row = new QHBoxLayout;
    rows->addLayout(row);
    Parts parts;
    // The handlers capture copies of these values, not panel: it refers to an entry of the bloc's
    // list, which is replaced when the configuration is read again.
    const Kind kind = panel.kind;
    const int index = panel.chooserIndex;
    AdvancedSetBloc *bloc = _bloc;

    // Only a panel with a drop field reacts to taps and drops on the path; the other kind is a
    // disabled input changed through the chooser button. parts.path holds either one, which is why
    // redraw() has to ask for its type.
    if (panel.dropField) {
        InputDragWidgetParams params;
        params.label = translate(QStringLiteral("fileName"));
        params.onTap = [bloc, index] { spawn(bloc->importFile(index)); };
        params.onDrop = [bloc, kind](const QString &path) { bloc->dropFile(kind, path); };
        parts.path = new InputDragWidget(std::move(params), content);
    } else {
        InputWidgetParams params;
        params.label = translate(QStringLiteral("fileName"));
        params.enabled = false;
        params.fixedWidth = true;
        params.width = 350;
        parts.path = new InputWidget(std::move(params), content);
    }
    row->addWidget(parts.path);
    parts.choose = button(QStringLiteral("..."), [bloc, index] { spawn(bloc->importFile(index)); }, content, false);
    row->addWidget(parts.choose);
    // Without a start button parts.start stays nullptr, and startButton() reports that.
    if (panel.startShown) {
        parts.start = button(panel.startKey, [bloc, kind] { spawn(bloc->startPanel(kind)); }, content);
        row->addWidget(parts.start);
    }
    row->addStretch(1);

    if (kind == Kind::printerFirmware) {
        // Shown whether or not the start button is: it fetches the firmware from the cloud.
        const QString method = panel.method;
        _cloud = button(QStringLiteral("cloudFirmwareUpdate"), [bloc, method] { spawn(bloc->cloudFileDownLoad(method)); },
                        content);
        // The stretch is the row's last item, so count() - 1 is the place just before it. With
        // path, chooser, start button and stretch the count is 4 and the button goes in at 3;
        // without the start button it goes in at 2.
        row->insertWidget(row->count() - 1, _cloud);
        auto *versionRow = new QHBoxLayout;
        _version = new QLabel(content);
        _version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        _version->setFixedWidth(Dim::w(470).round());
        versionRow->addWidget(_version);
        _query = button(QStringLiteral("firmwareQuery"), [bloc] { spawn(bloc->queryFirmwareVersion()); }, content);
        versionRow->addWidget(_query);
        versionRow->addStretch(1);
        rows->addLayout(versionRow);
    }

    auto *box = new Panel(translate(panel.titleKey), content);
    parts.panel = box;
    _parts.insert(kind, parts);
    return box;
}

void AdvancedSet::redraw()
{
    const AdvancedSetState &state = _bloc->state();
    for (auto it = _parts.cbegin(); it != _parts.cend(); ++it) {
        if (it.key() == Kind::webFile)
            continue; // the web panel draws itself
        const QString path = pathOf(state, it.key());
        // The two field types are set through separate branches. The tooltip carries the whole
        // path, which may be longer than the field.
        if (auto *drop = qobject_cast<InputDragWidget *>(it->path)) {
            drop->setValue(path);
            drop->setToolTip(path);
        } else if (auto *input = qobject_cast<InputWidget *>(it->path)) {
            input->setValue(path);
            input->setToolTip(path);
        }
    }
    // The label exists only while a printer firmware panel is offered.
    if (_version)
        _version->setText(state.firmwareVersion);
}

// A QPointer turns null when its dialog is destroyed, so nullptr here means closed and deleted, or
// not opened yet.
WidgetDialog *AdvancedSet::progressDialog() const { return _progressDialog.data(); }
WidgetDialog *AdvancedSet::webDialog() const { return _webDialog.data(); }
