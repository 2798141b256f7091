#pragma once
// The state and actions of the admin tools page (Tools): the instruction test panel, which
// sends raw printer commands (typed as hexadecimal or as text, or loaded from a file) to every
// printer of the batch once or on a timer, asks a single printer for its reply or for what it
// has sent on its own, and shows replies as hexadecimal text; and the shared state the file
// management panel builds on (the model's "FileParam", the busy flag, the printer language).
//
// Everything runs on the GUI event loop. The actions report with toasts and never raise:
// a missing reply ends a step without a toast, other failures go to the debug log (a command
// the chosen encoding cannot hold is also shown to the operator).
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>

class ToolsState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    enum Format : int { textFormat = 1, hexFormat = 2 };

    struct State {
        QString loadedFilePath;
        QString receivedText;
        QString downloadFilePath;
        bool loopSend = false;
        bool sendReceive = false;
        bool clearAfterSend = false;
        bool loopRunning = false;
        int format = hexFormat;
        int sendInterval = 3000; // ms
        int dataLength = 256;
        int sentCount = 0;
        QString loadMethod = QStringLiteral("gbk"); // "gbk" or "uft-8"
        bool busy = false;
        Json fileParam = Json::object();
        bool filePanelShown = false;
        QString instructionSet;      // "AUTO", "ESC", "CPCL", ... once read
        QString printerLanguage;     // the language the printer reported ("ZPL", "ESC", ...); empty when not known
        bool reReadInstructionSet = false;
        bool autoLabelMode = false;
    };

    explicit ToolsState(QObject *parent = nullptr);

    // The command box's text, shared by every page for the whole run, and the format it was
    // typed in (a page that starts anew with a text in the box keeps that text's format, so
    // the two always agree).
    static QString commandBuffer();
    static void setCommandBuffer(const QString &text);

    const State &state() const { return _state; }
    State &mutableState() { return _state; }

    // Start-up: the model's "FileParam" and the printer language of the first printer (not
    // awaited; instructionSetRead() tells when it is done).
    void initState();

    // The operator's settings (each redraws).
    void setLoadMethod(const QString &method);
    void setFormat(int format);
    void setLoopSend(bool on);
    void setSendReceive(bool on);
    void setClearAfterSend(bool on);
    // A text that is not a whole number leaves the value as it was.
    void setSendIntervalText(const QString &text);
    // The shortest period of a loop send (the page says " (>100)"): a shorter interval runs at it.
    static constexpr int minimumSendInterval = 100; // ms
    void setDataLengthText(const QString &text);
    void setReceivedText(const QString &text) { _state.receivedText = text; }

    // The cycle count shown: the sent count divided by the batch size; none with an empty batch.
    std::optional<int> cycleCount() const;
    bool loopTimerActive() const { return _loopTimer && _loopTimer->isActive(); }
    // The period of the running loop (0 without one).
    std::chrono::milliseconds loopInterval() const
    {
        return std::chrono::milliseconds(_loopTimer ? _loopTimer->interval() : 0);
    }

    // The panel's actions.
    QCoro::Task<void> _importFile();
    QCoro::Task<void> _sendCommand();
    QCoro::Task<void> getSendTask(bool fromLoop);
    QCoro::Task<void> sendAsyncTask(qint64 deviceId, bool fromLoop);
    QCoro::Task<void> _readData();
    void _stopCommand();
    void _clearData();

    // The printer language read at start-up (also used by the file management panel).
    QCoro::Task<void> readInstructionSet();
    // Takes a language the printer reported: the instruction set and the printer language.
    void takePrinterLanguage(const QString &name);
    // True for the label printer languages (ZPL, TSPL, EPL, DPL, CPCL): such a printer never
    // gets ESC/POS commands, whatever the instruction set says.
    static bool isLabelLanguage(const QString &name);

    // The file's bytes for the command box: hexadecimal digits in hexadecimal format, else the
    // text decoded as GBK ("gbk") or UTF-8, with CR LF turned into LF. Raises std::runtime_error
    // for bytes that are not text in that encoding.
    static QString commandTextOfFile(const QByteArray &bytes, int format, const QString &loadMethod);
    // The data sent for a command: the encoded bytes as hexadecimal text in text format, the
    // text as typed in hexadecimal format. Raises promise::EncodingError, and InvalidHex for a
    // hexadecimal command that is not bytes of two hexadecimal digits separated by blanks.
    static QString commandData(const QString &command, int format, const QString &loadMethod);
    struct InvalidHex : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // True when the text is one or more bytes, each two hexadecimal digits, separated by white
    // space (as the print service takes them).
    static bool isHexCommand(const QString &command);
    // The byte count of hexadecimal reply data.
    static int byteCount(const QString &hexData);

signals:
    void changed();
    void instructionSetRead();

private:
    State _state;
    QPointer<QTimer> _loopTimer;
    // A loop cycle is waiting for its printers: the next tick does not start another.
    bool _cycleRunning = false;
};
