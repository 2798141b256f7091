/*
 * Builds a page of buttons from the model's function configuration and sends the configured
 * commands, or a typed text, to the printers of the current batch. A button press goes through
 * _buildFunction, which picks a dialog, a loop panel or a single send by words in the configured
 * name; loop and single send both end in _doCommand. For the text test, testTextPrint copies the
 * inputs, runTextTest makes one task per batch id, and each task asks its printer for the
 * instruction type before it builds a job. These coroutines can outlive the page, so runTextTest
 * reaches it only through a QPointer.
 */
#include "device_tools/function_test/function_test.h"
#include "device_tools/print_text/print_text_test.h"

#include "device_tools/function_test/print_text_test_page.h"
#include "device_tools/print_barcode/print_barcode_page.h"
#include "device_tools/print_text/batch_command.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/i18n.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/loop_send_panel.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

constexpr int buttonsPerRow = 6;
// Counted in UTF-16 code units, as QString does, so a character outside the Basic Multilingual
// Plane takes two.
constexpr int maxTestText = 500;
// Limits the height of the box, not the text: further lines are accepted and scroll.
constexpr int maxTestLines = 8;

// A missing key and a value of another type both give an empty string, so callers need one test
// only. The type check comes first because get would raise on a mismatch.
QString text(const Json &item, const char *key)
{
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only a JSON true enables an item; a missing key, the number 1 or the string "true" leaves it
// off.
bool enabled(const Json &item)
{
    const auto it = item.find("IsEnable");
    return it != item.end() && it->is_boolean() && it->get<bool>();
}

Json functionList(const Json &config)
{
    const auto it = config.find("FunctionList");
    return it != config.end() && it->is_array() ? *it : Json::array();
}

// Empty parts are kept, so a blank line still takes its place in the job: "a", LF, LF, "b" gives
// three lines. An empty text gives one empty line.
QStringList linesAtLf(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

void logSendFailed(qint64 id, const QString &error)
{
    debug_log::debugLog(QStringLiteral("function test send to device %1 failed: %2").arg(id).arg(error));
}

// Gives an error the same shape as a task's own result, so that runTextTest can list it under the
// printer's name.
SinglePrinterTaskCommonResult<InfoItem> textTestFailed(const SinglePrinterTaskParams &params, const QString &error)
{
    return {params.id, {InfoItem{translate(QStringLiteral("textPrintTest")), error}}};
}

// A plain press: the outcome is not shown.
QCoro::Task<void> sendOnce(Json item)
{
    // The item is a by-value parameter and so lives in the coroutine frame; the reference that
    // _buildFunction was given need not last until the send ends.
    co_await FunctionTest::_doCommand(std::move(item));
}

// Falls back to the number itself for an id without a row in the list, so a result always has a
// caption: an unlisted 42 is shown as "42".
QString deviceName(qint64 id)
{
    for (const ItemPtr &row : HttpApi::printerAllList) {
        if (row && row->deviceRecord.id == id)
            return row->deviceRecord.name;
    }
    return QString::number(id);
}

} // namespace

FunctionTest::FunctionTest(QWidget *parent) : QWidget(parent)
{
    _state.functionConfig = system_config::getFunctionConfig();
    // Anything but an object is replaced by an empty one, which leaves the page with neither
    // function buttons nor a text panel.
    if (!_state.functionConfig.is_object())
        _state.functionConfig = Json::object();
    _state.languageOptions = {SelItem{translate(QStringLiteral("chinese")), QStringLiteral("zh-cn")},
                              SelItem{translate(QStringLiteral("english")), QStringLiteral("en-us")},
                              SelItem{translate(QStringLiteral("russian")), QStringLiteral("ru-ru")}};

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("functionTestPage"));
    // The selector names this one widget, so the white background is not inherited by the buttons
    // and boxes inside it.
    content->setStyleSheet(QStringLiteral("#functionTestPage { background: white; }"));
    _column = new QVBoxLayout(content);
    _column->setSpacing(16);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // 1. Function buttons.
    const Json list = functionList(_state.functionConfig);
    // Filtered first, so that the grid position comes from the index among the shown items and a
    // disabled one leaves no gap.
    QList<Json> shown;
    for (const Json &item : list) {
        if (item.is_object() && enabled(item))
            shown.append(item);
    }
    if (!shown.isEmpty()) {
        auto *buttons = new QWidget;
        auto *grid = new QGridLayout(buttons);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            InsButtonParams params;
            params.title = itemTitle(shown[i]);
            // itemTitle has already chosen the text for the locale, so the button must not look it
            // up as a translation key.
            params.translateTitle = false;
            params.minWidth = Dim::w(150);
            params.height = Dim::h(45);
            // The handler keeps its own copy of the item, since the list is local to the
            // constructor.
            params.onPressed = [this, item = shown[i]] { _buildFunction(item); };
            auto *button = new InsButton(std::move(params), buttons);
            _functionButtons.append(button);
            // With six buttons in a row, index 7 lands in row 1, column 1, both counted from 0.
            grid->addWidget(button, int(i / buttonsPerRow), int(i % buttonsPerRow), Qt::AlignLeft);
        }
        // The empty column behind the sixth button takes the spare width, which keeps the buttons
        // together on the left.
        grid->setColumnStretch(buttonsPerRow, 1);
        // Stays null when no function is enabled; showLoopPanel relies on that to find its insert
        // position.
        _functionPanel = new Panel(translate(QStringLiteral("functionTest")), buttons);
        _column->addWidget(_functionPanel);
    }

    // 2. The loop panel is inserted here while a loop item is set.

    // 3. Text print test.
    const auto textIt = _state.functionConfig.find("PrintTestText");
    // When this section is not enabled, its widget pointers stay null and the accessors return
    // null.
    if (textIt != _state.functionConfig.end() && textIt->is_object() && enabled(*textIt)) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        _textBox = new QPlainTextEdit(box);
        _textBox->setMaximumHeight(_textBox->fontMetrics().lineSpacing() * maxTestLines + 12);
        connect(_textBox, &QPlainTextEdit::textChanged, this, [this] {
            QString typed = _textBox->toPlainText();
            if (typed.size() > maxTestText) {
                typed.truncate(maxTestText);
                // setPlainText would emit textChanged and enter this handler again. It also puts
                // the cursor at the start, so the cursor is moved back to the end for further
                // typing.
                const QSignalBlocker block(_textBox);
                _textBox->setPlainText(typed);
                _textBox->moveCursor(QTextCursor::End);
            }
            // Holds the shortened text: after a paste of 600 units, the box and the state both
            // hold the first 500.
            _state.testText = typed;
        });
        layout->addWidget(_textBox);
        auto *row = new QHBoxLayout;
        _languageCheck = new QCheckBox(translate(QStringLiteral("chooseLanguage")), box);
        connect(_languageCheck, &QCheckBox::toggled, this, [this](bool on) {
            _state.languageEnabled = on;
            redrawLanguage();
        });
        SelectWidgetParams select;
        select.items = _state.languageOptions;
        // Matches languageEnabled, which starts false; from then on redrawLanguage keeps the two
        // in step.
        select.disabled = true;
        select.onChange = [this](const QVariant &value) {
            _state.language = value.toString();
            redrawLanguage();
        };
        _languageSelect = new SelectWidget(std::move(select), box);
        InsButtonParams send;
        send.title = QStringLiteral("send");
        send.onPressed = [this] { testTextPrint(); };
        _sendButton = new InsButton(std::move(send), box);
        row->addWidget(_languageCheck);
        row->addWidget(_languageSelect);
        row->addStretch();
        row->addWidget(_sendButton);
        layout->addLayout(row);
        _textPanel = new Panel(translate(QStringLiteral("textPrintTest")), box);
        _column->addWidget(_textPanel);
    }
    // The stretch stays last and pushes the panels to the top; showLoopPanel inserts by index from
    // the front, so it never lands behind it.
    _column->addStretch();
}

LoopSendPanel *FunctionTest::loopPanel() const
{
    return _loopPanel;
}

WidgetDialog *FunctionTest::openDialog() const
{
    return _dialog;
}

// The locale is passed on with underscores, so "zh-cn" becomes "zh_cn". A missing or malformed
// LanguageList counts as empty.
QString FunctionTest::itemTitle(const Json &item)
{
    const auto it = item.find("LanguageList");
    const Json languages = it != item.end() && it->is_array() ? *it : Json::array();
    QString locale = Localization::instance().currentLocale();
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    return i18n::getLanguageText(languages, locale, text(item, "FunctionName"));
}

// Looks at the configured name, not the translated title, so the choice does not depend on the
// interface language. The two-dimensional word is tested first and wins when a name holds both.
std::optional<QList<BarcodeTypeClass>> FunctionTest::_getBarcodeDialogType(const QString &functionName)
{
    if (functionName.contains(QStringLiteral("二维码")))
        return BarcodeTypeClass::twoDimensional();
    if (functionName.contains(QStringLiteral("一维码")))
        return BarcodeTypeClass::oneDimensional();
    return std::nullopt;
}

bool FunctionTest::_getPrintTextTest(const QString &functionName)
{
    return functionName.contains(QStringLiteral("打印测试文本"));
}

// The words mean full cut, half cut and module; one of them anywhere in the name is enough.
bool FunctionTest::_needLoopDialog(const QString &functionName)
{
    for (const char16_t *word : {u"全切", u"半切", u"模块"}) {
        if (functionName.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

// The first match decides, in the order barcode, text test, loop, single send, so a name with both
// a barcode word and a loop word opens the barcode dialog. Each branch sets or clears loopItem
// before it calls showLoopPanel, which takes away the panel of an earlier press; a new loop
// function therefore replaces the old one instead of adding a second panel.
void FunctionTest::_buildFunction(const Json &item)
{
    const QString name = text(item, "FunctionName");
    if (const auto types = _getBarcodeDialogType(name)) {
        _state.loopItem.reset();
        showLoopPanel();
        openDialogWith(new PrintBarcodePage(*types), 900, QStringLiteral("printBarcode"));
        return;
    }
    if (_getPrintTextTest(name)) {
        _state.loopItem.reset();
        showLoopPanel();
        openDialogWith(new PrintTextTestPage, 600, QStringLiteral("textPrintTest"));
        return;
    }
    if (_needLoopDialog(name)) {
        _state.loopItem = item;
        showLoopPanel();
        return;
    }
    _state.loopItem.reset();
    showLoopPanel();
    // Runs detached: the press returns without waiting for the printers.
    spawn(sendOnce(item));
}

void FunctionTest::showLoopPanel()
{
    if (_loopPanel) {
        // Hiding takes the panel off the page at once, while deleteLater leaves the deletion to
        // the event loop. The pointer is cleared by hand so that loopPanel() does not return the
        // old panel in between.
        _loopPanel->hide();
        _loopPanel->deleteLater();
        _loopPanel = nullptr;
    }
    if (!_state.loopItem)
        return;
    // The callback captures this copy, so a running loop does not depend on loopItem, which the
    // next button press may reset. _doCommand is static, so the callback needs no page either.
    const Json item = *_state.loopItem;
    _loopPanel = new LoopSendPanel(itemTitle(item), [item]() { return _doCommand(item); });
    // Index 1 is right behind the function panel; without that panel the loop panel goes first.
    // Either way it stands before the text panel.
    _column->insertWidget(_functionPanel ? 1 : 0, _loopPanel);
    _loopPanel->show();
}

void FunctionTest::openDialogWith(QWidget *content, int width, const QString &titleKey)
{
    WidgetDialogParams params;
    params.content = content;
    params.width = width;
    params.absoluteWidth = true;
    params.title = translate(titleKey);
    params.closable = true;
    auto *dialog = new WidgetDialog(std::move(params), this);
    _dialog = dialog;
    dialog->present();
}

void FunctionTest::redrawLanguage()
{
    // Starts from the widget's current parameters because setParams replaces them as a whole; the
    // items and the change handler would be lost otherwise.
    SelectWidgetParams params = _languageSelect->params();
    params.disabled = !_state.languageEnabled;
    // An empty language means that nothing is selected, not that an empty value is.
    params.value = _state.language.isEmpty() ? std::nullopt : std::optional<QVariant>(QVariant(_state.language));
    _languageSelect->setParams(std::move(params));
}

// Type 1 looks up the command named by Do_Command; other types send Custom_Command as configured.
// An empty name or command returns false before anything is sent.
QCoro::Task<bool> FunctionTest::_doCommand(Json item)
{
    try {
        const auto typeIt = item.find("FunctionType");
        // Only the integer 1 counts: a missing type, or "1" written as a string, takes the custom
        // branch.
        const bool doType = typeIt != item.end() && typeIt->is_number_integer() && typeIt->get<int>() == 1;
        QString command;
        if (doType) {
            const QString name = text(item, "Do_Command");
            if (name.isEmpty())
                co_return false;
            command = custom_instruction::doCommand(name);
        } else {
            command = text(item, "Custom_Command");
            if (command.isEmpty())
                co_return false;
        }
        auto send = batch_command::sendToBatch(command, &logSendFailed);
        const bool sent = co_await std::move(send);
        co_return sent;
    } catch (...) {
        // Turns an error into false, so neither the loop panel's callback nor a spawned single
        // send has to catch anything.
        debug_log::debugLog(QStringLiteral("function test send failed: ") + error_hooks::describeCurrentException());
        co_return false;
    }
}

void FunctionTest::testTextPrint()
{
    if (_state.testText.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("loadFileChar")));
        return;
    }
    // Raised before the start; runTextTest lowers it at its early return and at its end. A new
    // exit there has to do the same.
    ++_testsRunning;
    // Text and language are passed as copies, so typing during the test does not change what is
    // printed.
    spawn(runTextTest(QPointer<FunctionTest>(this), _state.testText, _state.language));
}

// Static, with the page held by a QPointer: the page may close during an await, and the test then
// goes on without it.
QCoro::Task<void> FunctionTest::runTextTest(QPointer<FunctionTest> self, QString text, QString language)
{
    ToastService::showLoading(translate(QStringLiteral("writing")) + QStringLiteral("..."));
    co_await reconnect::reconnect();
    // Stays false for an empty batch, which then ends without an account question.
    bool allowed = false;
    if (!HttpApi::batchIdsList.isEmpty()) {
        auto check = account_check::mayChangePrinters();
        allowed = co_await std::move(check);
    }
    // The batch is tested again because the list is shared and can change while the check is
    // awaited.
    if (!allowed || HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        if (self)
            --self->_testsRunning;
        co_return;
    }
    QList<SinglePrinterTaskParams> tasks;
    for (const qint64 id : HttpApi::batchIdsList)
        tasks.append(SinglePrinterTaskParams{id, {{QStringLiteral("text"), text}, {QStringLiteral("language"), language}}});
    const QList<SinglePrinterTaskCommonResult<InfoItem>> results =
        co_await asyncTask::asyncTaskCompleter(std::move(tasks), &singleTestTextPrintTask, &textTestFailed);
    ToastService::closeLoading();
    QList<InfoGroupItem> problems;
    // Empty rows mean success, so only printers with something to report get a group.
    for (const auto &result : results) {
        if (!result.rows.isEmpty())
            problems.append(InfoGroupItem{deviceName(result.id), result.rows});
    }
    // The success toast needs no page, but the result dialog has the page as its parent and is
    // left out once that is gone.
    if (problems.isEmpty())
        ToastService::showToast(translate(QStringLiteral("writeSuccess")));
    else if (self)
        alert_dialog::showCustomDialog(self, new InfoGroup(problems));
    if (self)
        --self->_testsRunning;
}

// Looks up the printer, reads its type, builds the matching job and writes it. A step that fails
// adds one row and ends the task; a result without rows tells runTextTest that the job was taken.
QCoro::Task<SinglePrinterTaskCommonResult<InfoItem>> FunctionTest::singleTestTextPrintTask(SinglePrinterTaskParams params)
{
    SinglePrinterTaskCommonResult<InfoItem> result;
    result.id = params.id;
    const QString label = translate(QStringLiteral("textPrintTest"));
    // An id without an entry gives an empty string and is reported as a failed read, with no
    // request made.
    const QString printerId = HttpApi::printerIdMap.value(params.id);
    if (printerId.isEmpty()) {
        result.rows.append(InfoItem{label, translate(QStringLiteral("readFail"))});
        co_return result;
    }
    const promise::Reply reply = co_await promise::getResponseDataOld(printerId, custom_instruction::getKey(156, 1, 1));
    // Missing or non-string data becomes an empty string and ends as an unknown type below; only a
    // missing reply counts as a failed read.
    const QString data = reply && reply->contains("data") && (*reply)["data"].is_string()
                             ? QString::fromStdString((*reply)["data"].get<std::string>()).trimmed()
                             : QString();
    if (!reply) {
        result.rows.append(InfoItem{label, translate(QStringLiteral("readFail"))});
        co_return result;
    }
    const QString text = params.data.value(QStringLiteral("text")).toString();
    const QString language = params.data.value(QStringLiteral("language")).toString();
    QString hex;
    if (data == QLatin1String("00")) {
        const bool russian = language == QLatin1String("ru-ru");
        // The encoding must agree with the layout: for "ru-ru" zplJob writes ^CI28, which selects
        // UTF-8 in ZPL, so the two have to be changed together.
        hex = promise::strToHexStr(zplJob(text, language), russian ? QStringLiteral("utf8") : QStringLiteral("gbk"));
    } else if (data == QLatin1String("01")) {
        // The chosen language has no effect on CPCL and ESC jobs; both are encoded as GBK.
        hex = promise::strToHexStr(cpclJob(text), QStringLiteral("gbk"));
    } else if (data == QLatin1String("02")) {
        hex = promise::strToHexStr(escJob(text), QStringLiteral("gbk"));
    } else {
        result.rows.append(InfoItem{label, translate(QStringLiteral("unknownInstructionType"))});
        co_return result;
    }
    // A job the printer did not take (no answer, or a refusal) is listed like the others.
    const promise::Reply written = co_await promise::getWriteData(printerId, hex);
    // The order matters: the reply is tested before it is dereferenced, and the key before its
    // value is read. A code other than 0 is a refusal.
    if (!written || !written->contains("code") || (*written)["code"] != 0)
        result.rows.append(InfoItem{label, translate(QStringLiteral("writeFailed"))});
    co_return result;
}

// Places one field per line, 54 dots apart from 15: the third line (i = 2) starts at 15 + 108 =
// 123. zplFieldData supplies what follows the font name, up to the ^FS added here.
QString FunctionTest::zplJob(const QString &text, const QString &language)
{
    const QStringList lines = linesAtLf(text);
    QString job;
    if (language == QLatin1String("ru-ru")) {
        job = QStringLiteral("^XA\r\n^CI28\r\n^LL500\r\n^FO0,10\r\n");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            job += QStringLiteral("^FO0,") + QString::number(15 + 54 * i) +
                   QStringLiteral("\r\n^A@N,30,30,E:tt0003m_") + print_text_test::zplFieldData(lines[i]) +
                   QStringLiteral("^FS\r\n");
        }
    } else {
        // The label length grows with the text: three lines give 54 * 3 + 100 = 262 dots. The
        // Russian layout has a fixed 500.
        job = QStringLiteral("^XA\r\n^LL") + QString::number(54 * lines.size() + 100) + QStringLiteral("\r\n^LH0,0\r\n");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            job += QStringLiteral("^FO80,") + QString::number(15 + 54 * i) +
                   QStringLiteral("^CI14^A@N,24,24,E:SIMSUN.TTF") + print_text_test::zplFieldData(lines[i]) +
                   QStringLiteral("^FS\r\n");
        }
    }
    job += QStringLiteral("^XZ\r\n");
    return job;
}

QString FunctionTest::cpclJob(const QString &text)
{
    const QStringList lines = linesAtLf(text);
    // In CPCL this header gives offset 0, a resolution of 200 by 200 dots per inch, a height of
    // 500 dots and a quantity of 1. The text lines start at 40 and step by 40, so the third is at
    // 120.
    QString job = QStringLiteral("! 0 200 200 500 1\r\n");
    for (qsizetype i = 0; i < lines.size(); ++i)
        job += QStringLiteral("TEXT 5 0 78 ") + QString::number(40 + 40 * i) + QLatin1Char(' ') + lines[i] +
               QStringLiteral("\r\n");
    job += QStringLiteral("FORM\r\nPRINT\r\n");
    return job;
}

QString FunctionTest::escJob(const QString &text)
{
    // There is no layout here: line feeds in the text go out as typed, and the closing CR LF ends
    // the last line so that it is printed too.
    return text + QStringLiteral("\r\n");
}
