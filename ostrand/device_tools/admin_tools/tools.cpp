/*
 * Builds the page that tests printer commands and keeps its controls in step with a ToolsState.
 * Signals of the controls call setters and actions of the state; the state's changed signal, or a
 * change of HttpApi::connectPrinterCount, leads to refresh, which draws the controls again.
 * startState pairs the state with the file management panel made for it, so the two are replaced
 * together, and showEvent and hideEvent decide when. The handlers look up _state when they run, so
 * controls built once in the constructor also serve each later state.
 */
#include "device_tools/admin_tools/tools.h"

#include "device_tools/admin_tools/printer_storage_panel.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/select_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QHideEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &key)
{
    return new QLabel(translate(key));
}

// The empty square that stands in for a check box that cannot be ticked now.
QWidget *inertSquare()
{
    auto *square = new QFrame;
    // Both sides use the scaled width, which keeps the shape square even where the height scale
    // differs.
    square->setFixedSize(Dim::w(16).round(), Dim::w(16).round());
    square->setStyleSheet(QStringLiteral("border: 1px solid #FF9E9E9E; background: white;"));
    return square;
}

QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *r = new QWidget;
    auto *layout = new QHBoxLayout(r);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Dim::w(8).round());
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The trailing stretch takes the spare width, so the widgets stay together at the left.
    layout->addStretch();
    return r;
}

InsButton *button(const QString &key, std::function<void()> onPressed) { return toolButton(key, 110, std::move(onPressed)); }

QPlainTextEdit *textBox(const QString &name)
{
    auto *box = new QPlainTextEdit;
    box->setObjectName(name);
    // The height is eight lines of the box's own font plus a scaled allowance, so it follows the
    // font in use when the box is built.
    box->setFixedHeight(box->fontMetrics().lineSpacing() * 8 + Dim::h(12).round());
    return box;
}

} // namespace

// The state is made in the initialiser list because buildIntroTest already reads loadMethod from
// it. The slot and all controls must exist before startState, which fills the slot and calls
// refresh.
Tools::Tools(QWidget *parent) : QWidget(parent), _state(new ToolsState(this))
{
    // The controls are built against a first state (they read the state through _state, so they
    // follow the state made at each start).
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *surface = new QWidget;
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(Dim::w(20).round(), Dim::h(20).round(), Dim::w(20).round(), Dim::h(20).round());
    column->addWidget(buildIntroTest());
    _fileSlot = new QWidget;
    _fileSlot->setObjectName(QStringLiteral("fileManagement"));
    // The layout attaches itself to the slot through its parent argument; startState fetches it
    // again with layout() to add the panel.
    new QVBoxLayout(_fileSlot);
    _fileSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_fileSlot);
    column->addStretch();
    scroll->setWidget(surface);
    outer->addWidget(scroll);

    // The handler ignores the count it is given: refresh reads HttpApi::batchIdsList itself to
    // choose which rows to show and to work out the cycle number.
    _batchListener = HttpApi::connectPrinterCount.listen(this, [this](const int &) { refresh(); });
    // On this first call _filePanel is still null, so the state from the initialiser list is kept
    // and only its panel is added.
    startState();
}

void Tools::startState()
{
    if (_filePanel) {
        // The panel goes first: it reads the state it was made for.
        delete _filePanel;
        _filePanel = nullptr;
        // Cut before the deletion, so that no signal of the dying state can reach refresh while
        // _state still points to it.
        disconnect(_state, nullptr, this, nullptr);
        // The loop timer is a child of the state and goes with it. Coroutines still waiting hold a
        // QPointer to the state, find it null when they resume, and leave the new state alone.
        delete _state;
        _state = new ToolsState(this);
    }
    _filePanel = printer_storage::_buildFileManage(_state, _fileSlot);
    _fileSlot->layout()->addWidget(_filePanel);
    // Connected before initState, which starts the language read that ends by emitting changed.
    connect(_state, &ToolsState::changed, this, &Tools::refresh);
    _state->initState();
    // initState sets filePanelShown at once, but changed comes only when the language read ends,
    // so the page is drawn here without waiting for it.
    refresh();
}

// The first show uses the state made by the constructor, as _startOnShow is still false. A later
// hide sets the flag, and the show after that makes the fresh state.
void Tools::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (_startOnShow) {
        _startOnShow = false;
        startState();
    }
    _shownSinceStart = true;
}

void Tools::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hide before the first show does not count, so a page that was built but not yet seen keeps
    // its state.
    if (!event->spontaneous() && _shownSinceStart)
        _startOnShow = true;
}

Tools::~Tools()
{
    // The listener's handler captures this, so it has to be cancelled before the members it uses
    // are destroyed.
    _batchListener.cancel();
}

// Check boxes, format buttons and number fields are connected through clicked, idClicked and
// textEdited, which Qt emits for user input only, so the values refresh writes do not come back as
// edits. The two text boxes use textChanged, which also fires for text set by code; refresh
// therefore blocks their signals.
QWidget *Tools::buildIntroTest()
{
    // Left column.
    _pathField = new QLineEdit;
    _pathField->setObjectName(QStringLiteral("loadedPath"));
    _pathField->setReadOnly(true);
    _loadButton = button(QStringLiteral("fileLoading"), [this] { spawn(_state->_importFile()); });
    _commandBox = textBox(QStringLiteral("command"));
    // setCommandBuffer is static and emits nothing, so typing a command does not set off a redraw.
    connect(_commandBox, &QPlainTextEdit::textChanged, this,
            [this] { ToolsState::setCommandBuffer(_commandBox->toPlainText()); });
    _readButton = button(QStringLiteral("read"), [this] { spawn(_state->_readData()); });
    _receivedBox = textBox(QStringLiteral("received"));
    connect(_receivedBox, &QPlainTextEdit::textChanged, this,
            [this] { _state->setReceivedText(_receivedBox->toPlainText()); });

    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(row({_pathField, _loadButton}));
    leftColumn->addWidget(_commandBox);
    leftColumn->addWidget(_readButton, 0, Qt::AlignLeft);
    leftColumn->addWidget(_receivedBox);

    // Right column.
    SelectWidgetParams modeParams;
    // The value strings must match those setLoadMethod compares with. If "uft-8" were changed on
    // one side only, choosing the second entry would fall back to "gbk".
    modeParams.items = {SelItem{translate(QStringLiteral("method1")), QStringLiteral("gbk")},
                        SelItem{translate(QStringLiteral("method2")), QStringLiteral("uft-8")}};
    modeParams.value = QVariant(_state->state().loadMethod);
    modeParams.onChange = [this](const QVariant &value) { _state->setLoadMethod(value.toString()); };
    _loadMode = new SelectWidget(modeParams);
    _loadMode->setObjectName(QStringLiteral("loadMode"));

    _textFormat = new QRadioButton(translate(QStringLiteral("textFormat")));
    _textFormat->setObjectName(QStringLiteral("textFormat"));
    _hexFormat = new QRadioButton(translate(QStringLiteral("hexFormat")));
    _hexFormat->setObjectName(QStringLiteral("hexFormat"));
    auto *formats = new QButtonGroup(this);
    // The button ids are the format constants themselves, so the clicked id goes to setFormat as
    // it is.
    formats->addButton(_textFormat, ToolsState::textFormat);
    formats->addButton(_hexFormat, ToolsState::hexFormat);
    connect(formats, &QButtonGroup::idClicked, this, [this](int id) { _state->setFormat(id); });

    _loopBox = new QCheckBox;
    _loopBox->setObjectName(QStringLiteral("loopSend"));
    connect(_loopBox, &QCheckBox::clicked, this, [this](bool on) { _state->setLoopSend(on); });
    // The box and the square share the row, and refresh shows exactly one of them. Ticking loop
    // send hides the box of send-receive and the other way round, so the operator cannot tick
    // both.
    _loopInert = inertSquare();
    _cycleCount = new QLabel;
    _cycleCount->setObjectName(QStringLiteral("cycleCount"));

    _intervalField = new QLineEdit;
    _intervalField->setObjectName(QStringLiteral("sendInterval"));
    _intervalField->setFixedWidth(Dim::w(90).round());
    connect(_intervalField, &QLineEdit::textEdited, this, [this](const QString &t) { _state->setSendIntervalText(t); });

    _sendReceiveBox = new QCheckBox;
    _sendReceiveBox->setObjectName(QStringLiteral("sendReceive"));
    connect(_sendReceiveBox, &QCheckBox::clicked, this, [this](bool on) { _state->setSendReceive(on); });
    _sendReceiveInert = inertSquare();
    _sendReceiveRow = row({_sendReceiveBox, _sendReceiveInert, label(QStringLiteral("sendReceive"))});

    _dataLengthField = new QLineEdit;
    _dataLengthField->setObjectName(QStringLiteral("dataLength"));
    _dataLengthField->setFixedWidth(Dim::w(90).round());
    connect(_dataLengthField, &QLineEdit::textEdited, this, [this](const QString &t) { _state->setDataLengthText(t); });
    _dataLengthRow = row({label(QStringLiteral("dataLength")), _dataLengthField});

    _clearBox = new QCheckBox;
    _clearBox->setObjectName(QStringLiteral("sendClear"));
    connect(_clearBox, &QCheckBox::clicked, this, [this](bool on) { _state->setClearAfterSend(on); });

    // One button serves both actions: while loopRunning is set it stops the loop, otherwise it
    // starts a send.
    _sendButton = button(QStringLiteral("send"), [this] {
        if (_state->state().loopRunning)
            _state->_stopCommand();
        else
            spawn(_state->_sendCommand());
    });
    _clearButton = button(QStringLiteral("clear"), [this] { _state->_clearData(); });

    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(row({label(QStringLiteral("loadingMode")), _loadMode}));
    rightColumn->addWidget(row({_textFormat, _hexFormat}));
    rightColumn->addWidget(row({_loopBox, _loopInert, label(QStringLiteral("loopSend")), _cycleCount,
                                label(QStringLiteral("nums"))}));
    rightColumn->addWidget(row({label(QStringLiteral("sendInterval")), _intervalField, new QLabel(QStringLiteral(" (>100)")),
                                label(QStringLiteral("ms"))}));
    rightColumn->addWidget(_sendReceiveRow);
    rightColumn->addWidget(_dataLengthRow);
    rightColumn->addWidget(row({_clearBox, label(QStringLiteral("sendClear"))}));
    rightColumn->addWidget(_sendButton, 0, Qt::AlignLeft);
    rightColumn->addWidget(_clearButton, 0, Qt::AlignLeft);
    rightColumn->addStretch();

    auto *body = new QWidget;
    auto *columns = new QHBoxLayout(body);
    columns->addWidget(left, 3);
    columns->addWidget(right, 2);
    return new Panel(translate(QStringLiteral("instructionTesting")), body);
}

void Tools::refresh()
{
    const ToolsState::State &s = _state->state();
    // An empty batch counts as single too. With two or more printers, reading, send-receive and
    // the data length are hidden.
    const bool single = HttpApi::batchIdsList.size() <= 1;

    // The path is drawn as placeholder text; the read-only field's own text stays empty.
    _pathField->setPlaceholderText(s.loadedFilePath);
    // setPlainText would move the cursor and drop the undo history, so it runs only when the texts
    // differ. Typed text is already in the buffer by then and is left alone.
    if (_commandBox->toPlainText() != ToolsState::commandBuffer()) {
        const QSignalBlocker block(_commandBox);
        _commandBox->setPlainText(ToolsState::commandBuffer());
    }
    if (_receivedBox->toPlainText() != s.receivedText) {
        const QSignalBlocker block(_receivedBox);
        _receivedBox->setPlainText(s.receivedText);
    }
    _readButton->setVisible(single);
    _loadMode->setValue(QVariant(s.loadMethod));
    // The group is exclusive, so unchecking its checked button has no effect. Going from text to
    // hex, this line changes nothing and the next one, checking hex, clears text.
    _textFormat->setChecked(s.format == ToolsState::textFormat);
    _hexFormat->setChecked(s.format == ToolsState::hexFormat);

    _loopBox->setChecked(s.loopSend);
    _loopBox->setVisible(!s.sendReceive);
    _loopInert->setVisible(s.sendReceive);
    const std::optional<int> cycles = _state->cycleCount();
    _cycleCount->setVisible(cycles.has_value());
    _cycleCount->setText(cycles ? QString::number(*cycles) : QString());

    // Each keystroke in this field emits changed and leads back here, so the text is not rewritten
    // while the field has focus. A redraw after focus has left shows the last number that could be
    // read.
    if (!_intervalField->hasFocus())
        _intervalField->setText(QString::number(s.sendInterval));
    _sendReceiveRow->setVisible(single);
    _sendReceiveBox->setChecked(s.sendReceive);
    _sendReceiveBox->setVisible(!s.loopSend);
    _sendReceiveInert->setVisible(s.loopSend);
    _dataLengthRow->setVisible(single);
    if (!_dataLengthField->hasFocus())
        _dataLengthField->setText(QString::number(s.dataLength));
    _clearBox->setChecked(s.clearAfterSend);

    // The parameters are copied and only the title is replaced, so the press handler set at
    // creation is kept.
    InsButtonParams sendParams = _sendButton->params();
    sendParams.title = s.loopRunning ? QStringLiteral("stop") : QStringLiteral("send");
    _sendButton->setParams(sendParams);

    // Shown only when the state found an enabled file kind and a panel is in the slot.
    _fileSlot->setVisible(s.filePanelShown && _fileSlot->layout()->count() > 0);
}
