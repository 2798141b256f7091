/*
 * Builds the QR setting dialog and keeps it in step with its QrSettingBloc. A pick or a keystroke
 * becomes an event for the bloc, and the resulting stateChanged signal runs redraw, which writes
 * the state back into the widgets, shows the rows that fit the chosen function and draws the code
 * anew. Widgets therefore never update each other directly. QrSettingView creates the bloc, and
 * closing the dialog also closes it to further events.
 */
#include "device_tools/qr_setting/qr_setting_page.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "device_tools/qr_setting/qr_code_image.h"
#include "ui_kit/design_size.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/select_widget.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr double previewSide = 220;

// One caption column for every row of the form, so that its boxes and fields line up.
Dim captionColumn()
{
    return Dim::px(kit::captionWidth({"function", "mode", "volume", "wifiName", "wifiPassword"}, 120));
}

// The items of a select row: label and value are each option's title.
template <typename Option>
QList<SelItem> itemsOf(const QList<Option> &options)
{
    QList<SelItem> items;
    for (const Option &o : options)
        items.append(SelItem{o.optionTitle(), QVariant(o.optionTitle())});
    return items;
}

// The first option whose title is the picked value.
template <typename Option>
std::optional<Option> optionTitled(const QList<Option> &options, const QVariant &picked)
{
    for (const Option &o : options)
        if (o.optionTitle() == picked.toString())
            return o;
    return std::nullopt;
}

// Builds a select row for any option type that has values() and optionTitle(). Event must be a
// struct that can be brace-initialised from that option, since the callback wraps the pick in it.
template <typename Option, typename Event>
SelectWidget *selectRow(const char *label, QrSettingBloc *bloc, QWidget *parent)
{
    QPointer<QrSettingBloc> target(bloc);
    SelectWidgetParams params;
    params.items = itemsOf(Option::values());
    params.label = translate(QString::fromLatin1(label));
    params.labelWidth = captionColumn();
    params.width = Dim::w(300);
    // The callback keeps the bare label pointer, not a copy, so callers must pass a string literal
    // or other text that outlives the widget. The guarded bloc pointer becomes null when the bloc
    // is destroyed, and later picks then do nothing.
    params.onChange = [target, label](const QVariant &picked) {
        debug_log::debugLog(QStringLiteral("qr setting ") + QString::fromLatin1(label) + QStringLiteral(" picked: ") +
                            picked.toString());
        // A title that matches no option sends no event, so the state stays as it was.
        if (const std::optional<Option> option = optionTitled(Option::values(), picked); option && target)
            target->add(Event{*option});
    };
    return new SelectWidget(std::move(params), parent);
}

// Unlike selectRow, this leaves the event to the caller's callback and logs nothing, so typed
// names and passwords are not written to the log here.
InputWidget *textRow(const char *label, bool masked, std::function<void(const QString &)> onChanged, QWidget *parent)
{
    InputWidgetParams params;
    params.label = translate(QString::fromLatin1(label));
    params.labelWidth = captionColumn();
    params.width = Dim::w(300);
    params.fixedWidth = true;
    params.obscureText = masked;
    params.hintText = translate(QStringLiteral("pleaseEnter")) + QStringLiteral(" ") + translate(QString::fromLatin1(label));
    params.hintSize = 14;
    params.onChanged = std::move(onChanged);
    return new InputWidget(std::move(params), parent);
}

} // namespace

QrSettingForm::QrSettingForm(QrSettingBloc *bloc, QWidget *parent) : QWidget(parent), _bloc(bloc)
{
    setFixedHeight(Dim::h(500).round());
    auto *column = new QVBoxLayout(this);
    column->setSpacing(Dim::h(16).round());
    _function = selectRow<QrSettingType, _SettingTypeChanged>("function", bloc, this);
    _mode = selectRow<QrVolumeMode, _VolumeModeChanged>("mode", bloc, this);
    _volume = selectRow<QrVolumeValue, _VolumeValueChanged>("volume", bloc, this);
    QPointer<QrSettingBloc> target(bloc);
    _ssid = textRow("wifiName", false, [target](const QString &text) {
        if (target)
            target->add(_WifiSsidChanged{text});
    }, this);
    _password = textRow("wifiPassword", true, [target](const QString &text) {
        if (target)
            target->add(_WifiPasswordChanged{text});
    }, this);
    _preview = new QLabel(this);
    _preview->setObjectName(QStringLiteral("qrPreview"));
    _preview->setFixedSize(Dim::w(previewSide).round(), Dim::w(previewSide).round());
    _preview->setAlignment(Qt::AlignCenter);
    _preview->setStyleSheet(QStringLiteral("#qrPreview { background: white; }"));
    for (QWidget *w : {static_cast<QWidget *>(_function), static_cast<QWidget *>(_mode),
                       static_cast<QWidget *>(_volume), static_cast<QWidget *>(_ssid),
                       static_cast<QWidget *>(_password)})
        column->addWidget(w, 0, Qt::AlignLeft);
    column->addWidget(_preview, 0, Qt::AlignHCenter);
    column->addStretch();

    // The signal reports only later changes, so the first display needs the direct call below. All
    // widgets, the preview included, must exist by then because redraw uses every one of them.
    connect(bloc, &QrSettingBloc::stateChanged, this, &QrSettingForm::redraw);
    redraw(bloc->state());
}

// Sets every widget on each change, hidden ones too, so a row that reappears already shows the
// current value. The volume number is visible only for the volume function in "set" mode; the name
// and password only for Wi-Fi.
void QrSettingForm::redraw(const QrSettingState &state)
{
    const bool volume = state.settingType == QrSettingType::volume;
    _function->setValue(QVariant(state.settingType.optionTitle()));
    _mode->setVisible(volume);
    _mode->setValue(QVariant(state.volumeMode.optionTitle()));
    _volume->setVisible(volume && state.volumeMode == QrVolumeMode::set);
    _volume->setValue(QVariant(state.volumeValue.optionTitle()));
    _ssid->setVisible(!volume);
    _ssid->setValue(state.wifiSsid);
    _password->setVisible(!volume);
    _password->setValue(state.wifiPassword);

    // For the 156 px card the image is asked for at 1248 px: 1248 / 41 gives 30 px per module, so
    // the 33 modules take 990 px, or about 124 px once scaled down, against 99 px when drawn
    // directly.
    const std::optional<QString> payload = state.qrPayload();
    // Drawn at several times the card's side and scaled down: at the card's own side the whole
    // modules leave much of a small card empty (33 modules and the quiet zone on 156 px: 99 px).
    _code = payload ? qr_code_image::draw(*payload, _preview->width() * 8) : QImage();
    // Null covers both an incomplete Wi-Fi entry and a payload too long for a QR code. Clearing
    // matters in either case, because otherwise the code of the previous state would stay on the
    // card.
    if (_code.isNull())
        _preview->clear();
    else
        _preview->setPixmap(QPixmap::fromImage(_code).scaled(_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

namespace {
WidgetDialogParams qrDialogParams(QrSettingBloc *bloc)
{
    WidgetDialogParams params;
    params.content = new QrSettingForm(bloc);
    params.title = translate(QStringLiteral("qrcodeSetting"));
    params.width = 0.5;
    params.closable = true;
    return params;
}
} // namespace

// However the dialog finishes, the bloc is closed, so a callback that arrives afterwards cannot
// change the state.
QrSettingPage::QrSettingPage(QrSettingBloc *bloc, QWidget *parent) : WidgetDialog(qrDialogParams(bloc), parent)
{
    connect(this, &QDialog::finished, bloc, &QrSettingBloc::close);
}

// The content set in qrDialogParams is the form; the cast would give null for a content widget of
// another type.
QrSettingForm *QrSettingPage::form() const
{
    return qobject_cast<QrSettingForm *>(frame()->params().content);
}

// The base class needs the bloc before this class's own members exist, so it is created in the
// initialiser and fetched back through the form.
QrSettingView::QrSettingView(QWidget *parent) : QrSettingPage(new QrSettingBloc, parent)
{
    // A fresh state holder for every dialog, owned by it.
    _bloc = form()->bloc();
    // Until this call the bloc has no parent; from here it is deleted with the dialog.
    _bloc->setParent(this);
}
