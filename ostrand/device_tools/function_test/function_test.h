#pragma once
// The function test page: one button per printer function of the model's "FunctionParam"
// group (read once when the page is made), a loop panel that repeats a function, and the text
// print test panel. A button's action is chosen by words in its configured "FunctionName":
// barcode dialogs, the text print test dialog, a loop, or a single send to every selected
// printer.
#include "device_tools/print_barcode/barcode_options.h"
#include "core/tool/device/async_task.h"
#include "ui_kit/info_list.h"
#include "ui_kit/select_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class InsButton;
class LoopSendPanel;
class Panel;
class QCheckBox;
class QPlainTextEdit;
class QVBoxLayout;
class WidgetDialog;

struct FunctionTestState {
    QString testText;
    bool languageEnabled = false;
    QString language; // "zh-cn", "en-us", "ru-ru" or empty
    QList<SelItem> languageOptions;
    nlohmann::ordered_json functionConfig = nlohmann::ordered_json::object();
    std::optional<nlohmann::ordered_json> loopItem;
};

class FunctionTest : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit FunctionTest(QWidget *parent = nullptr);

    const FunctionTestState &state() const { return _state; }

    // A function button's press.
    void _buildFunction(const Json &item);
    // The send button of the text print test.
    void testTextPrint();

    // Sends one configured function to every selected printer after a reconnect; true when
    // every printer answered code 0. Never raises (an error is written to the debug log).
    static QCoro::Task<bool> _doCommand(Json item);
    // One printer's part of the text print test: reads its instruction type (key 156) and
    // sends the job in its language; rows for the result dialog when it could not.
    // params.data: "text" and "language".
    static QCoro::Task<SinglePrinterTaskCommonResult<InfoItem>> singleTestTextPrintTask(SinglePrinterTaskParams params);

    // The barcode types a function name opens the dialog with ("二维码": QR and PDF417, else
    // "一维码": the nine linear ones); none for other names.
    static std::optional<QList<BarcodeTypeClass>> _getBarcodeDialogType(const QString &functionName);
    static bool _getPrintTextTest(const QString &functionName);
    static bool _needLoopDialog(const QString &functionName);
    // The button title: the item's text for the current locale, else its "FunctionName".
    static QString itemTitle(const Json &item);

    // The jobs by instruction type ("00" ZPL, "01" CPCL, "02" ESC); the text split at LF.
    static QString zplJob(const QString &text, const QString &language);
    static QString cpclJob(const QString &text);
    static QString escJob(const QString &text);

    Panel *functionPanel() const { return _functionPanel; }
    QList<InsButton *> functionButtons() const { return _functionButtons; }
    LoopSendPanel *loopPanel() const;
    Panel *textPanel() const { return _textPanel; }
    QPlainTextEdit *testTextBox() const { return _textBox; }
    QCheckBox *languageCheck() const { return _languageCheck; }
    SelectWidget *languageSelect() const { return _languageSelect; }
    InsButton *sendButton() const { return _sendButton; }
    // The barcode or text print dialog last opened (null once it has closed).
    WidgetDialog *openDialog() const;
    // Text print tests started and not finished yet.
    int testsRunning() const { return _testsRunning; }

private:
    void showLoopPanel();
    void openDialogWith(QWidget *content, int width, const QString &titleKey);
    void redrawLanguage();
    static QCoro::Task<void> runTextTest(QPointer<FunctionTest> self, QString text, QString language);

    FunctionTestState _state;
    QVBoxLayout *_column = nullptr;
    Panel *_functionPanel = nullptr;
    QList<InsButton *> _functionButtons;
    QPointer<LoopSendPanel> _loopPanel;
    Panel *_textPanel = nullptr;
    QPlainTextEdit *_textBox = nullptr;
    QCheckBox *_languageCheck = nullptr;
    SelectWidget *_languageSelect = nullptr;
    InsButton *_sendButton = nullptr;
    QPointer<WidgetDialog> _dialog;
    int _testsRunning = 0;
};
