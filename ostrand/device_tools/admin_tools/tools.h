#pragma once
// The admin tools page of the settings navigation: the instruction test panel
// ("instructionTesting") and, below it, the place of the file management panel
// ("fileManagement", shown when the model's "FileParam" enables one of its kinds). The page's
// state and actions are ToolsState; the page builds its controls once and redraws them from
// the state.
#include "device_tools/admin_tools/tools_state.h"

#include "core/request/broadcast_stream.h"

#include <QPointer>
#include <QWidget>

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

private:
    QWidget *buildIntroTest();

    ToolsState *_state;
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
