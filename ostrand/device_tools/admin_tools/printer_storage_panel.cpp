/*
 * Builds the controls for a printer's stored files once and redraws them from the manager's state.
 * Every choice the operator makes goes through a callback to the manager; its changed signal leads
 * back to refresh(), which writes the state into the controls, so no control is the source of
 * truth. A change in the printer count of the batch triggers the same redraw. The build functions
 * fill the control pointers that refresh() uses without checking, so they have to run before the
 * first redraw.
 */
#include "device_tools/admin_tools/printer_storage_panel.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/temp_list.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Counted in UTF-16 code units, as QString::size() does, so a character outside the basic plane,
// such as most emoji, takes two of the 256.
constexpr int maxTestTextLength = 256;

InsButton *button(const QString &key, std::function<void()> onPressed) { return toolButton(key, 100, std::move(onPressed)); }

} // namespace

// The key is both title and object name, so a caller whose key is no usable name, or whose title
// changes later, sets another object name afterwards.
InsButton *toolButton(const QString &key, int minWidth, std::function<void()> onPressed)
{
    InsButtonParams params;
    params.title = key;
    params.isRound = false;
    params.minWidth = minWidth;
    params.onPressed = std::move(onPressed);
    auto *b = new InsButton(params);
    b->setObjectName(key);
    return b;
}

// _manager is declared before _download in the class and so is built first; the download is handed
// that pointer and needs it ready. Both are children of the panel and are deleted with it.
FileManagePanel::FileManagePanel(ToolsState *tools, QWidget *parent)
    : QWidget(parent), _manager(new PrinterStorageManager(tools, this)), _download(new StoredFileDownload(_manager, this))
{
    setObjectName(QStringLiteral("fileManagementPanel"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->addWidget(buildChooser());
    column->addWidget(buildLists());
    column->addWidget(buildFontBox());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(translate(QStringLiteral("fileManagement")), body));

    // Connected only after the three boxes exist, because refresh() dereferences their controls.
    connect(_manager, &PrinterStorageManager::changed, this, &FileManagePanel::refresh);
    // The count passed in is ignored: refresh() reads the size of the batch itself.
    _batchListener = HttpApi::connectPrinterCount.listen(this, [this](const int &) { refresh(); });
    // The page reads its file groups after building its panels: start once it has.
    QTimer::singleShot(0, _manager, [manager = _manager] { manager->start(); });
    refresh();
}

FileManagePanel::~FileManagePanel()
{
    // The listener calls refresh() on this panel, so it is ended here, while the child controls
    // still exist; QWidget's destructor deletes them afterwards.
    _batchListener.cancel();
}

QWidget *FileManagePanel::buildChooser()
{
    auto *box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(box);

    SelectWidgetParams typeParams;
    typeParams.labelWidth = 200;
    typeParams.label = translate(QStringLiteral("fileType"));
    typeParams.onChange = [this](const QVariant &value) { _manager->setChosenKind(value.toString()); };
    _fileType = new SelectWidget(typeParams);
    _fileType->setObjectName(QStringLiteral("fileType"));
    column->addWidget(_fileType);

    auto *fileRow = new QWidget;
    auto *fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(new QLabel(translate(QStringLiteral("fileName")) + QStringLiteral(" :")));
    _fileName = new QLineEdit;
    _fileName->setObjectName(QStringLiteral("fileName"));
    _fileName->setReadOnly(true);
    fileLayout->addWidget(_fileName, 1);
    StoredFileDownload *download = _download;
    _chooseButton = button(QStringLiteral("..."), [download] { spawn(download->_chooseFileType()); });
    // "..." is no translation key, so translation is switched off, and the button is narrowed from
    // the shared 100 to 40. The params are read, changed and set back so that title and callback
    // stay as they were.
    InsButtonParams chooseParams = _chooseButton->params();
    chooseParams.translateTitle = false;
    chooseParams.minWidth = 40;
    _chooseButton->setParams(chooseParams);
    _chooseButton->setObjectName(QStringLiteral("chooseFile"));
    _downButton = button(QStringLiteral("down"), [download] { spawn(download->_downFileManage()); });
    fileLayout->addWidget(_chooseButton);
    fileLayout->addWidget(_downButton);
    column->addWidget(fileRow);

    SelectWidgetParams positionParams;
    positionParams.labelWidth = 200;
    positionParams.label = translate(QStringLiteral("imgPosition"));
    positionParams.items = {SelItem{translate(QStringLiteral("pos_left")), 0},
                            SelItem{translate(QStringLiteral("pos_center")), 1},
                            SelItem{translate(QStringLiteral("pos_right")), 2}};
    // Matches the initial State::imgPositionType, 0 for left.
    positionParams.value = QVariant(0);
    positionParams.onChange = [this](const QVariant &value) { _manager->setImgPositionType(value.toInt()); };
    _imgPosition = new SelectWidget(positionParams);
    _imgPosition->setObjectName(QStringLiteral("imgPosition"));
    column->addWidget(_imgPosition);
    return box;
}

// The list name ties everything together: it is the object name, the key in _lists and the
// argument of select(). refresh() looks up a box for every entry of kinds() and uses it unchecked,
// so each kind needs a box registered here under exactly its listName.
TempList *FileManagePanel::listBoxFor(const QString &title, const QString &listName, QList<QWidget *> buttons)
{
    TempListParams params;
    params.title = title;
    params.buttons = std::move(buttons);
    params.onSelect = [this, listName](int index) { _manager->select(listName, index); };
    auto *box = new TempList(params);
    box->setObjectName(listName);
    _lists.insert(listName, box);
    return box;
}

QWidget *FileManagePanel::buildLists()
{
    PrinterStorageManager *m = _manager;
    // Turns a manager method and a list name into a button callback. The returned lambda holds its
    // own copies of all three values, since it outlives this function and the local names below.
    const auto action = [m](QCoro::Task<void> (PrinterStorageManager::*f)(QString), const QString &listName) {
        return [m, f, listName] { spawn((m->*f)(listName)); };
    };
    const QString images = QStringLiteral("bitmaps");
    const QString templates = QStringLiteral("labels");
    const QString autoTemplates = QStringLiteral("autoform");
    const QString fonts = QStringLiteral("fonts");

    // Kept in a member because refresh() switches its title with the mode; the fixed object name
    // lets it be found under either title. It is created before the boxes because it is placed
    // among the buttons of the auto template box.
    _autoLabelButton = button(QStringLiteral("autoLabelMode"), [m] { spawn(m->_autoLabel()); });
    _autoLabelButton->setObjectName(QStringLiteral("autoLabelToggle"));

    _listsRow = new QWidget;
    auto *grid = new QGridLayout(_listsRow);
    grid->setContentsMargins(0, 0, 0, 0);
    const QList<TempList *> boxes{
        listBoxFor(QStringLiteral("picture"), images,
                   {button(QStringLiteral("getImages"), action(&PrinterStorageManager::_getListAll, images)),
                    button(QStringLiteral("printSelPic"), action(&PrinterStorageManager::_printSelect, images)),
                    button(QStringLiteral("delSelPic"), action(&PrinterStorageManager::_deleteSelect, images)),
                    button(QStringLiteral("delAllPic"), action(&PrinterStorageManager::_deleteAll, images))}),
        listBoxFor(QStringLiteral("template"), templates,
                   {button(QStringLiteral("getAllTem"), action(&PrinterStorageManager::_getListAll, templates)),
                    button(QStringLiteral("printSelTem"), action(&PrinterStorageManager::_printSelect, templates)),
                    button(QStringLiteral("delSelTem"), action(&PrinterStorageManager::_deleteSelect, templates)),
                    button(QStringLiteral("delAllTem"), action(&PrinterStorageManager::_deleteAll, templates))}),
        listBoxFor(QStringLiteral("autoTemple"), autoTemplates,
                   {button(QStringLiteral("getAutoTem"), action(&PrinterStorageManager::_getListAll, autoTemplates)),
                    button(QStringLiteral("printAutoTem"), action(&PrinterStorageManager::_printSelect, autoTemplates)),
                    button(QStringLiteral("delAutoTem"), action(&PrinterStorageManager::_deleteSelect, autoTemplates)),
                    _autoLabelButton}),
        listBoxFor(QStringLiteral("vectorParam"), fonts,
                   {button(QStringLiteral("queryFont"), action(&PrinterStorageManager::_getListAll, fonts)),
                    button(QStringLiteral("delSeFont"), action(&PrinterStorageManager::_deleteSelect, fonts)),
                    button(QStringLiteral("delAllFont"), action(&PrinterStorageManager::_deleteAll, fonts))}),
    };
    // Fills two columns row by row: index 2 goes to row 1, column 0, and index 3 to row 1, column
    // 1.
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes[i], i / 2, i % 2);
    return _listsRow;
}

QWidget *FileManagePanel::buildFontBox()
{
    _fontBox = new QWidget;
    _fontBox->setObjectName(QStringLiteral("fontTest"));
    auto *column = new QVBoxLayout(_fontBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(translate(QStringLiteral("enterTextTip"))));
    _testText = new QPlainTextEdit;
    _testText->setObjectName(QStringLiteral("testText"));
    // Room for nine lines of the current font plus a little for the frame and margins.
    _testText->setFixedHeight(_testText->fontMetrics().lineSpacing() * 9 + Dim::h(12).round());
    connect(_testText, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _testText->toPlainText();
        // A pasted text of 300 units is cut to its first 256. setPlainText() would emit
        // textChanged and enter this handler again, hence the blocker; it also puts the cursor at
        // the start, hence the move to the end.
        if (text.size() > maxTestTextLength) {
            text.truncate(maxTestTextLength);
            const QSignalBlocker block(_testText);
            _testText->setPlainText(text);
            _testText->moveCursor(QTextCursor::End);
        }
        // Runs after the cut, so the manager never receives more than the limit. The redraw this
        // causes leaves _testText alone, so typing is not disturbed.
        _manager->setCurrentTestText(text);
    });
    column->addWidget(_testText);

    SelectWidgetParams charsetParams;
    charsetParams.labelWidth = 200;
    charsetParams.label = translate(QStringLiteral("characterSet"));
    // The values are the spellings State::fontCharset holds. refresh() passes the stored one back
    // to mark the choice, so a changed spelling has to change in both places.
    charsetParams.items = {SelItem{translate(QStringLiteral("doubleByteAsianEncoding")), QStringLiteral("gbk")},
                           SelItem{translate(QStringLiteral("Unicode(UTF-8)")), QStringLiteral("uft-8")}};
    charsetParams.onChange = [this](const QVariant &value) { _manager->setFontCharset(value.toString()); };
    _charset = new SelectWidget(charsetParams);
    _charset->setObjectName(QStringLiteral("characterSet"));
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(_charset);
    PrinterStorageManager *m = _manager;
    auto *send = button(QStringLiteral("send"), [m] { spawn(m->testTextPrint()); });
    send->setObjectName(QStringLiteral("fontTestSend"));
    rowLayout->addWidget(send);
    rowLayout->addStretch();
    column->addWidget(row);
    return _fontBox;
}

// Safe to repeat: it sets every state-dependent control anew instead of tracking what changed.
void FileManagePanel::refresh()
{
    const PrinterStorageManager::State &s = _manager->state();
    // An empty batch counts as single too: with 0 or 1 printers the lists and the font box can
    // show, with 2 they are hidden. The chooser stays visible either way.
    const bool single = HttpApi::batchIdsList.size() <= 1;

    SelectWidgetParams typeParams = _fileType->params();
    // The params still hold the items of the last redraw; without clearing, each redraw would add
    // the kinds again.
    typeParams.items.clear();
    for (const PrinterStorageManager::Kind &kind : _manager->kindList())
        typeParams.items.append(SelItem{translate(kind.labelKey), kind.value});
    typeParams.value = s.chosenKind ? std::optional<QVariant>(QVariant(*s.chosenKind)) : std::nullopt;
    _fileType->setParams(typeParams);

    // Only the two download buttons follow the busy flag here; the list buttons are left as they
    // are.
    const bool busy = _manager->tools()->state().busy;
    for (InsButton *b : {_chooseButton, _downButton}) {
        InsButtonParams params = b->params();
        params.disabled = busy;
        b->setParams(params);
    }
    const QString path = _manager->tools()->state().downloadFilePath;
    // Setting the same text again would still clear the selection and move the cursor, so an
    // unchanged path is skipped.
    if (_fileName->text() != path)
        _fileName->setText(path);
    const QString image = QStringLiteral("图片");
    // With no kind chosen the comparison with the empty optional is false, so the position select
    // stays hidden. It shows only for images handled as ESC/POS.
    _imgPosition->setVisible(s.chosenKind == image && _manager->checkPrintIsPos(image));
    _imgPosition->setValue(QVariant(s.imgPositionType));

    _listsRow->setVisible(single);
    // Goes over all kinds, not just the enabled ones of kindList(), so that the box of a disabled
    // kind gets hidden.
    for (const PrinterStorageManager::Kind &kind : PrinterStorageManager::kinds()) {
        TempList *box = _lists.value(kind.listName);
        box->setVisible(_manager->groupEnabled(kind.group));
        box->setItems(_manager->list(kind.listName), _manager->selectedIndex(kind.listName));
    }
    InsButtonParams toggle = _autoLabelButton->params();
    toggle.title = _manager->tools()->state().autoLabelMode ? QStringLiteral("closeAutoLabelMode")
                                                            : QStringLiteral("autoLabelMode");
    _autoLabelButton->setParams(toggle);

    _fontBox->setVisible(single && _manager->groupEnabled("VectorParam"));
    // An empty charset means nothing chosen yet, so the select is cleared rather than given an
    // empty value that matches none of its items.
    if (s.fontCharset.isEmpty())
        _charset->setValue(std::nullopt);
    else
        _charset->setValue(QVariant(s.fontCharset));
}

namespace printer_storage {

FileManagePanel *_buildFileManage(ToolsState *tools, QWidget *parent)
{
    return new FileManagePanel(tools, parent);
}

} // namespace printer_storage
