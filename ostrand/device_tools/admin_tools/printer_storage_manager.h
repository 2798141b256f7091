#pragma once
// The printer storage manager of the admin tools page: what a printer keeps in its storage
// (images, templates, auto templates, fonts) is listed, printed and deleted; the auto template
// label mode is read and toggled; a text is printed in a stored font.
//
// Which kinds exist comes from the model's "FileParam" (ToolsState::State::fileParam): each of
// "ImageDownloadParam", "TemplateDownloadParam", "AutoTemplateDownloadParam" and "VectorParam"
// adds its kind when its "IsEnable" is true. Stored-file actions work on the first printer of
// the batch and only while the batch holds at most one printer.
//
// Each action speaks one of three ways to the printer: the printer's own language for the image
// list when the page's instruction set is "ZPL", "TSPL", "EPL" or "CPCL" (read_del_print_image);
// ESC/POS NV graphics for images handled as ESC/POS (checkPrintIsPos); otherwise the maker's
// command language (getval / do "delete" / do "print" with the list names "bitmaps", "labels",
// "autoform" and "fonts").
//
// Shared with the page: the page state of ToolsState (file groups, instruction set and its
// re-read flag, auto label mode). Everything runs on the GUI event loop. Actions report with
// toasts and never raise; every loading overlay they open is closed on every way out.
#include "device_tools/admin_tools/tools_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class PrinterStorageManager : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The kinds: value of the "fileType" select, label key, "FileParam" group, list name.
    struct Kind {
        QString value;
        QString labelKey;
        const char *group;
        QString listName;
    };
    static const QList<Kind> &kinds();
    // The kind of a list name or of a kind value; none for another text.
    static std::optional<Kind> kindOf(const QString &listNameOrValue);

    struct State {
        std::optional<QString> chosenKind;
        int imgPositionType = 0; // 0 left, 1 centre, 2 right
        QStringList imageList;
        QStringList templateList;
        QStringList autoTemplateList;
        QStringList fontList;
        int imageIndex = -1;
        int templateIndex = -1;
        int autoTemplateIndex = -1;
        int activeIndexFonts = -1;
        QString currentTestText;
        QString fontCharset; // "gbk", "uft-8", or empty until chosen
    };

    explicit PrinterStorageManager(ToolsState *tools, QObject *parent = nullptr);

    ToolsState *tools() const { return _tools; }
    const State &state() const { return _state; }

    // The enabled kinds in the order image, template, auto template, font.
    QList<Kind> kindList() const;
    bool groupEnabled(const char *group) const;
    Json group(const char *group) const;

    // The stored names and the selected index of a list name.
    const QStringList &list(const QString &listName) const;
    int selectedIndex(const QString &listName) const;

    // The operator's choices (each redraws).
    void setChosenKind(const QString &value);
    void setImgPositionType(int position);
    void select(const QString &listName, int index);
    void setCurrentTestText(const QString &text);
    void setFontCharset(const QString &charset);

    // Page start: the auto label mode when the auto template group is enabled (not awaited).
    void start();

    // True for the image kind ("bitmaps" or "图片") when its FunctionType is 9, or 10 while the
    // instruction set is "ESC" or "AUTO".
    bool checkPrintIsPos(const QString &listNameOrValue) const;

    QCoro::Task<void> _getListAll(QString listName);
    QCoro::Task<void> _deleteAll(QString listName);
    QCoro::Task<void> _deleteSelect(QString listName);
    QCoro::Task<void> _printSelect(QString listName);
    void resetSelectedIndex(const QString &listName);

    // The printer-language path for the image list: each answers whether it handled the action.
    QCoro::Task<bool> _getImageListByStanderInstruction(QString listName);
    QCoro::Task<bool> _deleteAllImageByStanderInstruction(QString listName);
    QCoro::Task<bool> _deleteSpecifyImageByStanderInstruction(QString listName);
    QCoro::Task<bool> _printImageByStanderInstruction(QString listName);

    // Reads the printer language again while the page still has to (first printer with a
    // printer id only).
    QCoro::Task<void> _reReadInstructionType();

    // ESC/POS NV graphics.
    QCoro::Task<void> getPosMachineImg(QString printerId);
    QCoro::Task<void> delAllPostMachineImg(QString printerId);
    QCoro::Task<void> delAppointPostMachineImg(int imageNumber, QString printerId);
    QCoro::Task<void> printPostMachineImg(int imageNumber, QString printerId, int position);

    // Auto template label mode (device key 436).
    QCoro::Task<void> _queryAutoLabelMode();
    QCoro::Task<void> _autoLabel();
    QCoro::Task<void> sendRestartOrSaveParam(QString printerId, QString key);

    // The font test print.
    QCoro::Task<void> testTextPrint();

    // The font name prefix passed to the text test for a PreFontHead and an instruction set;
    // none leaves the text test its own default.
    static std::optional<QString> fontPrefix(const Json &preFontHead, const QString &instructionSet);
    // The image names of a maker's listing text.
    static QStringList imageNamesOfListing(const QString &text);

    // The printer id of the first printer of the batch ("" when it has none or the batch is empty).
    static QString firstPrinterId();
    // The first printer of the batch has exactly one row in the device list.
    static bool firstPrinterKnown();

signals:
    void changed();

private:
    QStringList &mutableList(const QString &listName);
    int &mutableIndex(const QString &listName);
    QCoro::Task<void> readImageListInLanguage();
    // The maker's listing; false when no reply came.
    QCoro::Task<void> listByGetVal(QString listName, QString printerId);
    QCoro::Task<void> deleteByDo(QString listName, QString printerId, QStringList names);
    // The name of the selected font; none while no row of the font list is selected.
    std::optional<QString> selectedFont() const;

    // The selected image of the printer-language path: taken when listName is "bitmaps" and the
    // instruction set has that path; then the name, unless nothing is selected ("noFileSelect"
    // toast) or the batch holds more than one printer.
    struct StandardImage {
        bool taken = false;
        std::optional<QString> name;
    };
    StandardImage _standardSelectedImage(const QString &listName) const;

    // What a stored-file action works on: the first printer's id and, with withSelection, the
    // selected name of listName ("" without). Before it the printer language is read again and
    // the printer-language path (standardPath) has its turn; none when that path handled the
    // action, the batch holds more than one printer, nothing is selected ("noFileSelect" toast)
    // or the first printer has no row.
    struct Target {
        QString printerId;
        QString name;
    };
    using StandardPath = QCoro::Task<bool> (PrinterStorageManager::*)(QString);
    QCoro::Task<std::optional<Target>> _target(QString listName, StandardPath standardPath, bool withSelection);
    // The same for an action that changes the printer's storage or prints: none, after the
    // toast, when the account may not change the printers (checked when a printer is selected).
    QCoro::Task<std::optional<Target>> _changeTarget(QString listName, StandardPath standardPath, bool withSelection);

    QPointer<ToolsState> _tools;
    State _state;
};
