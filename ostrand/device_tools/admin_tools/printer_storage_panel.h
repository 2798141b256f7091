#pragma once
// The file management panel ("fileManagement") of the admin tools page: the kind of stored file
// with the download file row, one list box per enabled kind with its list, print and delete
// buttons, and the font test box. Its state and actions are PrinterStorageManager; the panel
// builds its controls once and redraws them from the state.
#include "device_tools/admin_tools/printer_storage_manager.h"
#include "device_tools/admin_tools/stored_file_download.h"

#include "core/request/broadcast_stream.h"

#include <QMap>
#include <QWidget>

#include <functional>

class InsButton;
class QLineEdit;
class QPlainTextEdit;
class SelectWidget;
class TempList;

// A square-cornered button of the admin tools page, titled by its translation key and named by
// it (the page's buttons are found by name).
InsButton *toolButton(const QString &key, int minWidth, std::function<void()> onPressed);

class FileManagePanel : public QWidget {
    Q_OBJECT
public:
    explicit FileManagePanel(ToolsState *tools, QWidget *parent = nullptr);
    ~FileManagePanel() override;

    PrinterStorageManager *manager() const { return _manager; }
    StoredFileDownload *download() const { return _download; }
    // The list box of a list name ("bitmaps", "labels", "autoform", "fonts").
    TempList *listBox(const QString &listName) const { return _lists.value(listName); }
    SelectWidget *fileTypeSelect() const { return _fileType; }
    SelectWidget *imgPositionSelect() const { return _imgPosition; }
    QWidget *listsRow() const { return _listsRow; }
    QWidget *fontBox() const { return _fontBox; }

    void refresh();

private:
    QWidget *buildChooser();
    QWidget *buildLists();
    QWidget *buildFontBox();
    TempList *listBoxFor(const QString &title, const QString &listName, QList<QWidget *> buttons);

    PrinterStorageManager *_manager;
    StoredFileDownload *_download;
    StreamSubscription _batchListener;
    SelectWidget *_fileType = nullptr;
    QLineEdit *_fileName = nullptr;
    InsButton *_chooseButton = nullptr;
    InsButton *_downButton = nullptr;
    SelectWidget *_imgPosition = nullptr;
    QWidget *_listsRow = nullptr;
    QMap<QString, TempList *> _lists;
    InsButton *_autoLabelButton = nullptr;
    QWidget *_fontBox = nullptr;
    QPlainTextEdit *_testText = nullptr;
    SelectWidget *_charset = nullptr;
};

namespace printer_storage {
// The panel for the admin tools page, to be placed in Tools::fileManagementSlot().
FileManagePanel *_buildFileManage(ToolsState *tools, QWidget *parent = nullptr);
} // namespace printer_storage
