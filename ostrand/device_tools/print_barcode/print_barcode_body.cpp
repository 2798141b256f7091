/*
 * Builds the dialog's column once, then keeps it in step with the bloc's state. Each selector and
 * input gets a getter that reads its value from a BarcodeState and a callback that sends an event;
 * the controls do not change the state themselves. The bloc answers an event with stateChanged,
 * which runs follow(), and follow() hands the state to the preview, selectors, inputs and slider
 * and decides which rows are visible. follow() walks the maps filled in the constructor, so all
 * rows must exist before its first call.
 */
#include "device_tools/print_barcode/print_barcode_body.h"

#include "device_tools/print_barcode/barcode_preview.h"
#include "device_tools/print_barcode/print_common_input_widget.h"
#include "device_tools/print_barcode/print_common_select_widget.h"

#include "core/tool/localization.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/ins_button.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using print_common_select_widget::buildPropertySelector;

// The keys measured for the label column. Labels get a fixed width, so the key of a new row
// belongs here too, or a longer text would be cut off.
const char *const labelKeys[] = {"barcodeType", "printer_command_name_print_width", "data", "alignment_label", "size",
                                 "correctionLevel", "hri", "hriFont", "barcodeWidth", "barcodeHeight", "dataColumns",
                                 "dataRows", "dataRowHeight", "moduleWidth", "faultToleranceLevel", "left_margin_label"};

// Measuring and showing both go through here, so the full-width colon is counted in the column
// width.
QString labelText(const QString &key)
{
    return translate(key) + QStringLiteral("：");
}

// For 12 this gives "12 " followed by the translated unit.
QString marginText(int mm)
{
    return QString::number(mm) + QLatin1Char(' ') + translate(QStringLiteral("unit_mm"));
}

} // namespace

// Measures the translated texts in the same style that _buildLabelRow() applies; another font here
// would give a wrong width. A widest text of 84 pixels gives 94.
int PrintBarcodeBody::_getLabelMaxWidth()
{
    const QFontMetrics metrics(AppTextStyle::setColorStyle().font());
    int widest = 0;
    for (const char *key : labelKeys)
        widest = std::max(widest, metrics.horizontalAdvance(labelText(QString::fromLatin1(key))));
    return widest + 10;
}

// Only an absent list means all types. A list that is present but empty is returned as it is, and
// the selector then has nothing to offer.
QList<BarcodeTypeClass> PrintBarcodeBody::typeList(const std::optional<QList<BarcodeTypeClass>> &types)
{
    return types ? *types : BarcodeTypeClass::all();
}

// The bloc must not be null, as its state is read at once. It is not owned here.
PrintBarcodeBody::PrintBarcodeBody(PrinterBarcodeBloc *bloc, std::optional<QList<BarcodeTypeClass>> types,
                                   QWidget *parent)
    : QScrollArea(parent), _bloc(bloc)
{
    using S = const BarcodeState &;
    const BarcodeState &state = bloc->state();
    // Must come before the first _buildLabelRow() call, which gives each label this width; until
    // then it is 0.
    _labelMaxWidth = _getLabelMaxWidth();
    // The callbacks copy this guarded pointer. If the bloc is destroyed before the controls, it
    // turns null and a late event, such as a field losing focus, is dropped.
    const QPointer<PrinterBarcodeBloc> target(bloc);
    auto send = [target](PrintBarcodeEvent event) {
        if (target)
            target->add(event);
    };

    auto *column = new QWidget;
    // The name ties the style sheet to this widget alone; a rule without it would also apply to
    // the controls inside.
    column->setObjectName(QStringLiteral("printBarcodeColumn"));
    column->setStyleSheet(QStringLiteral("#printBarcodeColumn { background: white; }"));
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(12);

    // 1. Preview.
    _preview = new BarcodePreview(state);
    layout->addWidget(_preview, 0, Qt::AlignHCenter);

    // 2. Type.
    _type = buildPropertySelector<BarcodeTypeClass>(
        typeList(types), [](S s) { return s.barcodeType; },
        [send](const BarcodeTypeClass &t) { send(PrintBarcodeEvent::barcodeTypeChange(t)); }, state);
    layout->addWidget(_buildLabelRow(QStringLiteral("barcodeType"), _type));

    // 3. Parameters.
    auto addSelector = [&](Row row, const char *key, PropertySelectorRow *selector) {
        // The selector is kept for follow() to update, the whole line with its label for showing
        // and hiding.
        _selectors.insert(row, selector);
        QWidget *line = _buildLabelRow(QString::fromLatin1(key), selector);
        _rows.insert(row, line);
        layout->addWidget(line);
    };
    // Inputs have a map of their own because the two control classes share only QWidget, which has
    // no follow().
    auto addInput = [&](Row row, const char *key, CommonDataWidget *input) {
        _inputs.insert(row, input);
        QWidget *line = _buildLabelRow(QString::fromLatin1(key), input);
        _rows.insert(row, line);
        layout->addWidget(line);
    };
    // The reset key is constant here, so a refused text is put back by the input's own check for a
    // field without focus, not by a new key.
    addInput(Row::data, "data",
             print_common_Input_widget::buildCommonDataWidget(
                 [send](const QString &text) { send(PrintBarcodeEvent::dataChange(text)); },
                 [](S s) { return s.inputData; }, [](S) { return QStringLiteral("data"); }, state));
    addSelector(Row::alignment, "alignment_label",
                buildPropertySelector<BarcodeAlignType>(
                    BarcodeAlignType::all(), [](S s) { return s.alignType; },
                    [send](const BarcodeAlignType &a) { send(PrintBarcodeEvent::changeAlign(a)); }, state));
    // Size and level are two halves of qrcodeStyle. Each event carries one half and the bloc keeps
    // the other.
    addSelector(Row::qrSize, "size",
                buildPropertySelector<QrSizeClass>(
                    QrSizeClass::getAllSize(), [](S s) { return s.qrcodeStyle.size; },
                    [send](const QrSizeClass &v) { send(PrintBarcodeEvent::qrCodeSizeChange(v)); }, state));
    addSelector(Row::qrLevel, "correctionLevel",
                buildPropertySelector<QrCodeEccLevelClass>(
                    QrCodeEccLevelClass::all(), [](S s) { return s.qrcodeStyle.eccLevel; },
                    [send](const QrCodeEccLevelClass &v) { send(PrintBarcodeEvent::eccLevelChange(v)); }, state));
    addSelector(Row::hri, "hri",
                buildPropertySelector<BarcodeHRIClass>(
                    BarcodeHRIClass::all(), [](S s) { return s.barcodeParam.barcodeHRI; },
                    [send](const BarcodeHRIClass &v) { send(PrintBarcodeEvent::changeHRI(v)); }, state));
    // Rows of every type are built up front and only hidden later, so a change of type creates no
    // widgets.
    addSelector(Row::hriFont, "hriFont",
                buildPropertySelector<BarcodeHRIFontClass>(
                    BarcodeHRIFontClass::all(), [](S s) { return s.barcodeParam.barcodeHRIFont; },
                    [send](const BarcodeHRIFontClass &v) { send(PrintBarcodeEvent::changeHRIFont(v)); }, state));
    // The text is sent as typed; the bloc trims and parses it and decides whether it is in range.
    addInput(Row::barcodeWidth, "barcodeWidth",
             print_common_Input_widget::buildCommonDataWidget(
                 [send](const QString &text) { send(PrintBarcodeEvent::changeBarcodeWidth(text)); },
                 [](S s) { return QString::number(s.barcodeParam.barcodeWidth); },
                 [](S s) {
                     // The count makes a refusal visible when the value stays the same. With width
                     // 3 and count 0 the key is "3_0"; typing 9 is refused, the key becomes "3_1"
                     // and the field shows 3 again.
                     return QString::number(s.barcodeParam.barcodeWidth) + QLatin1Char('_') +
                            QString::number(s.validationRejectionCount);
                 },
                 state));
    addInput(Row::barcodeHeight, "barcodeHeight",
             print_common_Input_widget::buildCommonDataWidget(
                 [send](const QString &text) { send(PrintBarcodeEvent::changeBarcodeHeight(text)); },
                 [](S s) { return QString::number(s.barcodeParam.barcodeHeight); },
                 [](S s) {
                     // The count is shared with the width row, so a refused width changes this key
                     // as well and this field is also set back to its state value.
                     return QString::number(s.barcodeParam.barcodeHeight) + QLatin1Char('_') +
                            QString::number(s.validationRejectionCount);
                 },
                 state));
    // Columns and rows use the same option type and list. Only the getter and the event tell them
    // apart, and the compiler would not notice a swap.
    addSelector(Row::pdfColumns, "dataColumns",
                buildPropertySelector<PDF417RowColumnType>(
                    PDF417RowColumnType::allPDF417Row(), [](S s) { return s.pdf417type.column; },
                    [send](const PDF417RowColumnType &v) { send(PrintBarcodeEvent::changePDF417Col(v)); }, state));
    addSelector(Row::pdfRows, "dataRows",
                buildPropertySelector<PDF417RowColumnType>(
                    PDF417RowColumnType::allPDF417Row(), [](S s) { return s.pdf417type.row; },
                    [send](const PDF417RowColumnType &v) { send(PrintBarcodeEvent::changePDF417Row(v)); }, state));
    // Row height and module width share a type in the same way, so getter and event must be kept
    // as a pair here too.
    addSelector(Row::pdfRowHeight, "dataRowHeight",
                buildPropertySelector<PDF417WidthHeightType>(
                    PDF417WidthHeightType::allPDF417WidthHeight(), [](S s) { return s.pdf417type.height; },
                    [send](const PDF417WidthHeightType &v) { send(PrintBarcodeEvent::changePDF417Height(v)); }, state));
    addSelector(Row::pdfModuleWidth, "moduleWidth",
                buildPropertySelector<PDF417WidthHeightType>(
                    PDF417WidthHeightType::allPDF417WidthHeight(), [](S s) { return s.pdf417type.width; },
                    [send](const PDF417WidthHeightType &v) { send(PrintBarcodeEvent::changePDF417Width(v)); }, state));
    // Uses the same label key as the QR level row. The two are not seen together, as follow()
    // shows each for its own type only.
    addSelector(Row::pdfLevel, "correctionLevel",
                buildPropertySelector<PDF417GradeModeType>(
                    PDF417GradeModeType::allGradeMode(), [](S s) { return s.pdf417type.gradeMode; },
                    [send](const PDF417GradeModeType &v) { send(PrintBarcodeEvent::changePDFGradeMode(v)); }, state));

    // 4. Left margin.
    auto *margin = new QWidget;
    auto *marginLayout = new QHBoxLayout(margin);
    marginLayout->setContentsMargins(0, 0, 0, 0);
    _slider = new QSlider(Qt::Horizontal, margin);
    // The slider counts millimetres, the unit of leftPadding, and both steps are set to one
    // millimetre.
    _slider->setRange(0, 68);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    _slider->setFixedWidth(230);
    // Set before valueChanged is connected, so showing the starting value sends no event.
    _slider->setValue(state.leftPadding);
    _marginText = new QLabel(marginText(state.leftPadding), margin);
    marginLayout->addWidget(_slider);
    marginLayout->addWidget(_marginText);
    marginLayout->addStretch();
    // Fires for each step of a drag. When a margin does not fit, the bloc publishes the old state
    // again and follow() moves the slider back.
    connect(_slider, &QSlider::valueChanged, this, [send](int value) { send(PrintBarcodeEvent::changeLeftMargin(value)); });
    layout->addWidget(_buildLabelRow(QStringLiteral("left_margin_label"), margin));

    // 5. Print.
    InsButtonParams print;
    print.title = QStringLiteral("print");
    print.minWidth = Dim::px(160);
    // The event carries no data: what gets printed is the state the bloc holds at that moment.
    print.onPressed = [send] { send(PrintBarcodeEvent::print()); };
    _print = new InsButton(std::move(print));
    layout->addWidget(_print, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the remaining rows do not spread apart when others are hidden.
    layout->addStretch();

    // The scroll area takes ownership of the column, whose layout has to be in place by now.
    setWidget(column);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);

    connect(bloc, &PrinterBarcodeBloc::stateChanged, this, [this](const BarcodeState &s) { follow(s); });
    // Without this first call the rows of every type would be visible until the next published
    // state.
    follow(state);
}

// The row is created without a parent; the caller's layout adopts it, as the row's own layout
// adopts the control. The control gets the stretch, so the label keeps its fixed width.
QWidget *PrintBarcodeBody::_buildLabelRow(const QString &key, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(labelText(key), row);
    AppTextStyle::setColorStyle().applyTo(label);
    label->setFixedWidth(_labelMaxWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _labels.append(label);
    layout->addWidget(label);
    layout->addWidget(control, 1);
    return row;
}

// Runs for each published state, including the unchanged one that follows a refusal; that is how
// controls return to the kept values.
void PrintBarcodeBody::follow(const BarcodeState &state)
{
    const int type = state.barcodeType.value();
    const bool qr = type == BarcodeTypeClass::qrCode;
    const bool pdf = type == BarcodeTypeClass::pdf417;
    const bool linear = state.barcodeType.isOneDimensional();
    // Of the thirteen rows, a QR code shows four, PDF417 seven and a one-dimensional type six.
    // Each Row needs an entry here and a widget in _rows: without the entry it stays visible for
    // all types, without the widget the loop below calls through null.
    const QMap<Row, bool> shown = {
        {Row::data, true},           {Row::alignment, true},     {Row::qrSize, qr},        {Row::qrLevel, qr},
        {Row::hri, linear},          {Row::hriFont, linear},     {Row::barcodeWidth, linear},
        {Row::barcodeHeight, linear}, {Row::pdfColumns, pdf},    {Row::pdfRows, pdf},      {Row::pdfRowHeight, pdf},
        {Row::pdfModuleWidth, pdf},  {Row::pdfLevel, pdf},
    };
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        _rows.value(it.key())->setVisible(it.value());

    _preview->follow(state);
    _type->follow(state);
    // Hidden selectors and inputs are updated too, so they are current when their row appears.
    // as_const keeps the loop from detaching the map.
    for (PropertySelectorRow *selector : std::as_const(_selectors))
        selector->follow(state);
    for (CommonDataWidget *input : std::as_const(_inputs))
        input->follow(state);
    if (_slider->value() != state.leftPadding) {
        // setValue() would emit valueChanged and send the state's own margin back as a new event.
        // If the state holds 10 and a drag to 40 was refused, the slider returns to 10 silently.
        const QSignalBlocker block(_slider);
        _slider->setValue(state.leftPadding);
    }
    _marginText->setText(marginText(state.leftPadding));
}
