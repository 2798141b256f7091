#pragma once
// The text print test dialog: prints the operator's text on the one selected printer in its
// command set, with the encoding and font the operator picks. On opening it reads the
// printer's command set, paper type and stored fonts (the form is shown after at most 3 s;
// reads that answer later still fill it in).
#include "ui_kit/select_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class FixedSelectWidget;
class InsButton;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

struct PrintTextTestPageState {
    QString testText;
    QString language; // "gbk" or "uft-8"; empty until chosen
    QList<SelItem> languageOptions;
    QList<SelItem> fontOptions;
    QString font;
    QList<SelItem> instructionSetOptions;
    QString instructionSet = QStringLiteral("AUTO");
    QString paperType;
    bool loading = true;
};

class PrintTextTestPage : public QWidget {
    Q_OBJECT
public:
    explicit PrintTextTestPage(QWidget *parent = nullptr);

    const PrintTextTestPageState &state() const { return _state; }
    // The send button's action.
    void testTextPrint();

    QPlainTextEdit *textBox() const { return _text; }
    FixedSelectWidget *instructionSetSelect() const { return _instructionSet; }
    FixedSelectWidget *languageSelect() const { return _language; }
    FixedSelectWidget *fontSelect() const { return _font; }
    InsButton *sendButton() const { return _send; }
    // The progress view shown while loading, and the form.
    QWidget *loadingView() const { return _loadingView; }
    QWidget *formView() const { return _formView; }
    // Sends started by the button and not finished yet.
    int sendsRunning() const { return _sending; }

private:
    static QCoro::Task<void> _initParams(QPointer<PrintTextTestPage> self);
    static QCoro::Task<void> startupReads(QPointer<PrintTextTestPage> self, QString printerId);
    static QCoro::Task<void> _getFontsList(QPointer<PrintTextTestPage> self, QString printerId);
    static QCoro::Task<void> send(QPointer<PrintTextTestPage> self, PrintTextTestPageState at);
    void redraw();

    PrintTextTestPageState _state;
    QStackedWidget *_stack = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_formView = nullptr;
    QPlainTextEdit *_text = nullptr;
    FixedSelectWidget *_instructionSet = nullptr;
    FixedSelectWidget *_language = nullptr;
    FixedSelectWidget *_font = nullptr;
    InsButton *_send = nullptr;
    int _sending = 0;
};
