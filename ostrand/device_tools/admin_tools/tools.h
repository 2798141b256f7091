#pragma once
// The admin tools page of the settings navigation: the instruction test panel
// ("instructionTesting") and, below it, the place of the file management panel
// ("fileManagement", shown when the model's "FileParam" enables one of its kinds). The page's
// state and actions are ToolsState; the page builds its controls once and redraws them from
// the state.
//
// Each time the page is shown again after having been hidden (the navigation keeps the page and
// shows it when its menu entry is chosen), it starts anew: a fresh state from the initial values
// with the start-up of that moment (the model's "FileParam", the printer language of the first
// printer of the batch) and a fresh file management panel. What the earlier state still had under
// way ends with it (a running loop send included); the command buffer keeps its text. Shows and
// hides of the window itself (minimising) do not count.
#include "device_tools/admin_tools/tools_state.h"

#include "core/request/broadcast_stream.h"

#include <QPointer>
#include <QWidget>

class FileManagePanel;
class InsButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class SelectWidget;

class Tools : public QWidget {
    Q_OBJECT
public:
    explicit Tools(QWidget *parent = nullptr);
    ~Tools() override;

    ToolsState *state() const { return _state; }
    // The container of the file management panel (shown while the model offers stored files).
    QWidget *fileManagementSlot() const { return _fileSlot; }

    // Draws the controls again from the state.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildIntroTest();
    // Makes a fresh state and file management panel (dropping the earlier ones) and runs the
    // start-up.
    void startState();

    ToolsState *_state = nullptr;
    FileManagePanel *_filePanel = nullptr;
    bool _shownSinceStart = false; // shown (not only built) since the last start
    bool _startOnShow = false;     // hidden since it was shown: the next show starts anew
    StreamSubscription _batchListener;
    QLineEdit *_pathField = nullptr;
    InsButton *_loadButton = nullptr;
    QPlainTextEdit *_commandBox = nullptr;
    InsButton *_readButton = nullptr;
    QPlainTextEdit *_receivedBox = nullptr;
    SelectWidget *_loadMode = nullptr;
    QRadioButton *_textFormat = nullptr;
    QRadioButton *_hexFormat = nullptr;
    QCheckBox *_loopBox = nullptr;
    QWidget *_loopInert = nullptr;
    QLabel *_cycleCount = nullptr;
    QLineEdit *_intervalField = nullptr;
    QWidget *_sendReceiveRow = nullptr;
    QCheckBox *_sendReceiveBox = nullptr;
    QWidget *_sendReceiveInert = nullptr;
    QWidget *_dataLengthRow = nullptr;
    QLineEdit *_dataLengthField = nullptr;
    QCheckBox *_clearBox = nullptr;
    InsButton *_sendButton = nullptr;
    InsButton *_clearButton = nullptr;
    QWidget *_fileSlot = nullptr;
};
