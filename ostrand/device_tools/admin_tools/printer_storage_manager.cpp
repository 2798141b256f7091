/*
 * Lists, deletes and prints the images, templates and fonts stored on the first printer of the
 * batch, toggles its auto label mode and prints font tests. A list, delete or print request goes
 * through _target(), or _changeTarget() when it alters or prints; these offer it to the
 * printer-language path and return a target only if that path did not take it. The job then runs
 * as ESC/POS NV graphics or by the maker's file commands, and listings land in _state, announced
 * by changed(). Coroutines hold a QPointer to the manager across waits, since it can be destroyed
 * meanwhile.
 */
#include "device_tools/admin_tools/printer_storage_manager.h"

#include "device_tools/admin_tools/read_del_print_image.h"
#include "device_tools/print_text/print_text_test.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/hex_transfer.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_code.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"

#include <QRegularExpression>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString bitmaps = QStringLiteral("bitmaps");
const QString fonts = QStringLiteral("fonts");

// The auto template label mode: key 436 (b4 01), one byte.
const QString autoLabelQuery = QStringLiteral("1b 1c 26 20 56 31 20 67 65 74 6b 65 79 0d 0a 01 b4 01 01");
// The off and on texts differ only in their last byte, 00 and 01; _queryAutoLabelMode() judges the
// reply by the same ending.
const QString autoLabelOff = QStringLiteral("1b 1c 26 20 56 31 20 73 65 74 6b 65 79 0d 0a 01 b4 01 01 00");
const QString autoLabelOn = QStringLiteral("1b 1c 26 20 56 31 20 73 65 74 6b 65 79 0d 0a 01 b4 01 01 01");

// listByGetVal() repeats its request while a reply carries this code, at most notReadyRepeats
// times.
constexpr int notReadyCode = -6;
constexpr int notReadyRepeats = 5;

// None when there is no reply, no code, or a code that is not a JSON integer, such as the text
// "0". An empty optional equals no number, so such a reply counts neither as success nor as not
// ready.
std::optional<int> replyCode(const promise::Reply &reply)
{
    if (reply && reply->contains("code") && (*reply)["code"].is_number_integer())
        return (*reply)["code"].get<int>();
    return std::nullopt;
}

// A missing or non-text data member gives an empty text, so only replyCode() can tell a failure
// from an empty answer.
QString replyData(const promise::Reply &reply)
{
    if (reply && reply->contains("data") && (*reply)["data"].is_string())
        return QString::fromStdString((*reply)["data"].get<std::string>());
    return QString();
}

QString replyText(const promise::Reply &reply)
{
    return reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null");
}

// Settings may hold a number or a text: 9 and " 9 " both give 9, 9.7 is cut to 9, and "abc", true
// or null give the fallback.
int intOf(const nlohmann::ordered_json &group, const char *key, int fallback)
{
    // The contains() test has to come first, because operator[] on a const JSON object is
    // undefined for a missing key.
    if (!group.is_object() || !group.contains(key))
        return fallback;
    const auto &v = group[key];
    if (v.is_number_integer())
        return v.get<int>();
    if (v.is_number())
        return int(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const int n = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

// True for an empty batch too: it rules out several printers, not the lack of one, which
// firstPrinterKnown() detects.
bool batchHoldsAtMostOne()
{
    return HttpApi::batchIdsList.size() <= 1;
}

// The maker's do command for a stored file; none (logged) for a name the command cannot carry.
std::optional<QString> doFileCommand(const QString &verb, const QString &listName, const QString &name)
{
    // Only CommandError turns into an empty result; another exception passes on to the caller.
    try {
        return custom_instruction::doSpecialCommand(verb, listName, name);
    } catch (const custom_instruction::CommandError &e) {
        LogUtils::d(QStringLiteral("stored file command not sent: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// A key text read as a whole number.
std::optional<int> keyNumber(const QString &key)
{
    // Decimal digits only: " 32 " gives 32, while "1A" or a blank text gives none.
    bool ok = false;
    const int n = key.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Closes the loading overlay when it goes out of scope.
struct OverlayGuard {
    // As a local of a coroutine the guard lives in the coroutine frame, so the overlay stays up
    // across co_await and closes on every way out, an exception included. A copy would close it a
    // second time, hence the deleted copy operations.
    explicit OverlayGuard(const QString &key) { ToastService::showLoading(translate(key)); }
    ~OverlayGuard() { ToastService::closeLoading(); }
    OverlayGuard(const OverlayGuard &) = delete;
    OverlayGuard &operator=(const OverlayGuard &) = delete;
};

} // namespace

// Built on the first call and shared by reference afterwards. The row order is the order of
// kindList(), the group names are looked up in fileParam, and the list names are those
// mutableList() and mutableIndex() branch on.
const QList<PrinterStorageManager::Kind> &PrinterStorageManager::kinds()
{
    static const QList<Kind> all{
        {QStringLiteral("图片"), QStringLiteral("picture"), "ImageDownloadParam", QStringLiteral("bitmaps")},
        {QStringLiteral("模板"), QStringLiteral("template"), "TemplateDownloadParam", QStringLiteral("labels")},
        {QStringLiteral("自动模板"), QStringLiteral("autoTemple"), "AutoTemplateDownloadParam", QStringLiteral("autoform")},
        {QStringLiteral("字体下载"), QStringLiteral("vectorParam"), "VectorParam", QStringLiteral("fonts")},
    };
    return all;
}

// Either spelling finds the row, so "bitmaps" and "图片" give the same kind; the match is exact,
// including case.
std::optional<PrinterStorageManager::Kind> PrinterStorageManager::kindOf(const QString &listNameOrValue)
{
    for (const Kind &kind : kinds())
        if (kind.listName == listNameOrValue || kind.value == listNameOrValue)
            return kind;
    return std::nullopt;
}

PrinterStorageManager::PrinterStorageManager(ToolsState *tools, QObject *parent) : QObject(parent), _tools(tools)
{
    // Passes on each change of the tools state as its own signal, because kindList() and
    // checkPrintIsPos() compute their answers from that state.
    connect(tools, &ToolsState::changed, this, &PrinterStorageManager::changed);
}

// Returns a copy, and an empty object for a missing or malformed group, so callers can use
// contains() on the result without checking its type.
PrinterStorageManager::Json PrinterStorageManager::group(const char *name) const
{
    const Json &files = _tools->state().fileParam;
    if (files.is_object() && files.contains(name) && files[name].is_object())
        return files[name];
    return Json::object();
}

// Only a JSON true enables a group; 1 or "true" leaves it disabled.
bool PrinterStorageManager::groupEnabled(const char *name) const
{
    const Json g = group(name);
    return g.contains("IsEnable") && g["IsEnable"].is_boolean() && g["IsEnable"].get<bool>();
}

QList<PrinterStorageManager::Kind> PrinterStorageManager::kindList() const
{
    QList<Kind> enabled;
    for (const Kind &kind : kinds())
        if (groupEnabled(kind.group))
            enabled.append(kind);
    return enabled;
}

// A name that is none of the three tested ones selects the font list, so a misspelt list name
// would change the fonts. Keep the branches in step with mutableIndex().
QStringList &PrinterStorageManager::mutableList(const QString &listName)
{
    if (listName == bitmaps)
        return _state.imageList;
    if (listName == QLatin1String("labels"))
        return _state.templateList;
    if (listName == QLatin1String("autoform"))
        return _state.autoTemplateList;
    return _state.fontList;
}

// The index belongs to the list mutableList() gives for the same name; the two must branch alike
// or a selection would point into another list.
int &PrinterStorageManager::mutableIndex(const QString &listName)
{
    if (listName == bitmaps)
        return _state.imageIndex;
    if (listName == QLatin1String("labels"))
        return _state.templateIndex;
    if (listName == QLatin1String("autoform"))
        return _state.autoTemplateIndex;
    return _state.activeIndexFonts;
}

const QStringList &PrinterStorageManager::list(const QString &listName) const
{
    // The cast lets the const readers share the one name-to-member mapping; mutableList() itself
    // only picks a member and modifies nothing.
    return const_cast<PrinterStorageManager *>(this)->mutableList(listName);
}

int PrinterStorageManager::selectedIndex(const QString &listName) const
{
    return const_cast<PrinterStorageManager *>(this)->mutableIndex(listName);
}

void PrinterStorageManager::setChosenKind(const QString &value)
{
    _state.chosenKind = value;
    emit changed();
}

void PrinterStorageManager::setImgPositionType(int position)
{
    _state.imgPositionType = position;
    emit changed();
}

void PrinterStorageManager::select(const QString &listName, int index)
{
    // The index is stored unchecked; _target(), _standardSelectedImage() and selectedFont() test
    // it against the list before using it.
    mutableIndex(listName) = index;
    emit changed();
}

void PrinterStorageManager::setCurrentTestText(const QString &text)
{
    _state.currentTestText = text;
}

void PrinterStorageManager::setFontCharset(const QString &charset)
{
    _state.fontCharset = charset;
    emit changed();
}

void PrinterStorageManager::resetSelectedIndex(const QString &listName)
{
    // -1 stands for no selection, which the range checks reject. No signal is sent here, so the
    // caller emits changed() once its list is updated too.
    mutableIndex(listName) = -1;
}

void PrinterStorageManager::start()
{
    // The query runs in the background, so autoLabelMode keeps its earlier value until the reply
    // arrives.
    if (groupEnabled("AutoTemplateDownloadParam"))
        spawn(_queryAutoLabelMode());
}

// Decides whether images are handled as ESC/POS NV graphics, addressed by key number, or as named
// files. FunctionType 9 is enough by itself; 10 also needs the instruction set ESC or AUTO, so 10
// with ZPL gives false. A label printerLanguage overrules both.
bool PrinterStorageManager::checkPrintIsPos(const QString &listNameOrValue) const
{
    if (listNameOrValue != bitmaps && listNameOrValue != QStringLiteral("图片"))
        return false;
    const int functionType = intOf(group("ImageDownloadParam"), "FunctionType", -1);
    const QString language = _tools->state().instructionSet;
    if (ToolsState::isLabelLanguage(_tools->state().printerLanguage))
        return false; // a label printer keeps images as files of its own language
    return functionType == 9
           || (functionType == 10 && (language == QLatin1String("ESC") || language == QLatin1String("AUTO")));
}

// An empty result is how callers recognise that there is no printer to address.
QString PrinterStorageManager::firstPrinterId()
{
    return HttpApi::batchIdsList.isEmpty() ? QString() : HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
}

bool PrinterStorageManager::firstPrinterKnown()
{
    if (HttpApi::batchIdsList.isEmpty())
        return false;
    try {
        // Called only for its exception: a lookup that returns proves the printer is known, and
        // the result itself is dropped.
        device_list::getPrinterInfoById(HttpApi::batchIdsList.first());
        return true;
    } catch (const device_list::DeviceLookupError &e) {
        LogUtils::d(QStringLiteral("storage action stopped: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<QString> PrinterStorageManager::fontPrefix(const Json &preFontHead, const QString &instructionSet)
{
    // Wrapping the value in an object lets intOf() accept it as a number or a text; a null value
    // falls back to 0 and so to no prefix.
    Json holder = Json::object();
    holder["PreFontHead"] = preFontHead;
    const int head = intOf(holder, "PreFontHead", 0);
    static const QStringList prefixes{QString(), QStringLiteral("E_"), QStringLiteral("E:"), QStringLiteral("R_"),
                                      QStringLiteral("R:")};
    // Heads count from 1 while the list counts from 0: head 3 takes prefixes[2], which is "E:",
    // and head 5 takes the last entry, "R:". The test keeps the index below within the list.
    if (head < 1 || head > 5)
        return std::nullopt;
    // No result means that no prefix applies, which differs from head 1, where the prefix exists
    // but is empty.
    if (instructionSet != QLatin1String("ZPL") && instructionSet != QLatin1String("CPCL")
        && instructionSet != QLatin1String("TSPL"))
        return std::nullopt;
    return prefixes[head - 1];
}

// Keeps the entries of a comma-separated listing that are pure ASCII and contain an image
// extension in either case: "logo.bmp,readme.txt" gives only "logo.bmp". The names keep their
// original spelling, because later commands address the file by it.
QStringList PrinterStorageManager::imageNamesOfListing(const QString &text)
{
    QStringList names;
    for (const QString &entry : text.split(QLatin1Char(','))) {
        bool plain = true;
        for (const QChar c : entry)
            plain = plain && c.unicode() < 128;
        const QString upper = entry.toUpper();
        const bool image = upper.contains(QLatin1String(".BMP")) || upper.contains(QLatin1String(".PNG"))
                           || upper.contains(QLatin1String(".JPG")) || upper.contains(QLatin1String(".JPEG"))
                           || upper.contains(QLatin1String(".GIF"));
        if (plain && image)
            names.append(entry);
    }
    return names;
}

// ---- instruction set ----------------------------------------------------------------------

QCoro::Task<void> PrinterStorageManager::_reReadInstructionType()
{
    const QString printerId = firstPrinterId();
    // Does nothing unless a re-read was requested and there is a printer, so calling it before
    // each job costs no exchange with the printer in the usual case.
    if (!_tools || !_tools->state().reReadInstructionSet || printerId.isEmpty())
        co_return;
    QPointer<PrinterStorageManager> self(this);
    QString name;
    try {
        // A failed read is only logged and leaves the name empty, so the job goes on with the
        // instruction set known so far.
        name = co_await print_text_test::readPrintCommandType(printerId);
    } catch (...) {
        LogUtils::d(QStringLiteral("read Instruction Type fail: ") + error_hooks::describeCurrentException());
    }
    if (!self || !_tools || name.isEmpty())
        co_return;
    _tools->takePrinterLanguage(name);
    // Cleared only after a successful read; after a failure the request stands and the next job
    // tries again.
    _tools->mutableState().reReadInstructionSet = false;
    emit changed();
}

// ---- printer-language path ------------------------------------------------------------------

QCoro::Task<void> PrinterStorageManager::readImageListInLanguage()
{
    QPointer<PrinterStorageManager> self(this);
    // Printer and language are fixed before the first wait, so both exchanges below address the
    // same printer even if the batch changes meanwhile.
    const QString printerId = firstPrinterId();
    const QString language = _tools->state().instructionSet;
    const OverlayGuard overlay(QStringLiteral("loading"));
    // The result is not used; the names come from the command that follows.
    co_await promise::getReadData(printerId, 1);
    const QStringList names = co_await read_del_print_image::assignReadImageListCommandByType(language, printerId);
    if (!self)
        co_return;
    _state.imageList = names;
    emit changed();
}

// True means that this path has taken the request and _target() must stop, even when nothing was
// read because the batch holds several printers. False sends the caller on to the other paths.
QCoro::Task<bool> PrinterStorageManager::_getImageListByStanderInstruction(QString listName)
{
    if (listName != bitmaps || !read_del_print_image::isGetImageSupportedStanderCommand(_tools->state().instructionSet))
        co_return false;
    if (batchHoldsAtMostOne())
        co_await readImageListInLanguage();
    co_return true;
}

QCoro::Task<bool> PrinterStorageManager::_deleteAllImageByStanderInstruction(QString listName)
{
    const QString language = _tools->state().instructionSet;
    if (listName != bitmaps || !read_del_print_image::isGetImageSupportedStanderCommand(language))
        co_return false;
    // With no listed images there is nothing to name in a delete, so the operator is told and the
    // request still counts as handled.
    if (_state.imageList.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("ImageListIsNull")));
        co_return true;
    }
    if (!batchHoldsAtMostOne())
        co_return true;
    QPointer<PrinterStorageManager> self(this);
    {
        // The inner block closes the deleting overlay before readImageListInLanguage() opens its
        // own.
        const OverlayGuard overlay(QStringLiteral("deleting"));
        co_await read_del_print_image::deleteAllImageCommandByType(language, firstPrinterId(), _state.imageList);
    }
    // The list is read back from the printer rather than cleared here, so it shows what is really
    // left.
    if (self)
        co_await readImageListInLanguage();
    co_return true;
}

// Three outcomes: not taken, so the caller tries another path; taken without a name, so the
// request ends here; taken with a name, so the command is sent. With three images listed, index 3
// or -1 gives the second outcome and a message.
PrinterStorageManager::StandardImage PrinterStorageManager::_standardSelectedImage(const QString &listName) const
{
    StandardImage image;
    if (listName != bitmaps || !read_del_print_image::isGetImageSupportedStanderCommand(_tools->state().instructionSet))
        return image;
    image.taken = true;
    const int index = _state.imageIndex;
    if (index < 0 || index >= _state.imageList.size()) {
        ToastService::showToast(translate(QStringLiteral("noFileSelect")));
        return image;
    }
    // With several printers the name stays unset, which ends the request without a message.
    if (batchHoldsAtMostOne())
        image.name = _state.imageList.at(index);
    return image;
}

QCoro::Task<bool> PrinterStorageManager::_deleteSpecifyImageByStanderInstruction(QString listName)
{
    // The name is copied out of the list here, so a listing that finishes during the delete cannot
    // change which image is addressed.
    const StandardImage image = _standardSelectedImage(listName);
    if (!image.taken)
        co_return false;
    if (!image.name)
        co_return true;
    const QString language = _tools->state().instructionSet;
    QPointer<PrinterStorageManager> self(this);
    {
        const OverlayGuard overlay(QStringLiteral("deleting"));
        co_await read_del_print_image::deleteSpecifyImageCommandByType(language, firstPrinterId(), *image.name);
    }
    if (self)
        co_await readImageListInLanguage();
    co_return true;
}

QCoro::Task<bool> PrinterStorageManager::_printImageByStanderInstruction(QString listName)
{
    const StandardImage image = _standardSelectedImage(listName);
    if (!image.taken)
        co_return false;
    if (!image.name)
        co_return true;
    const QString language = _tools->state().instructionSet;
    QPointer<PrinterStorageManager> self(this);
    // Printing leaves the stored files as they are, so no new listing follows, unlike after a
    // delete.
    co_await read_del_print_image::assignPrintImageCommandByType(language, firstPrinterId(), *image.name);
    if (self)
        emit changed();
    co_return true;
}

// ---- listing, deleting, printing --------------------------------------------------------------

QCoro::Task<std::optional<PrinterStorageManager::Target>>
PrinterStorageManager::_target(QString listName, StandardPath standardPath, bool withSelection)
{
    QPointer<PrinterStorageManager> self(this);
    // Comes first because the standard path and checkPrintIsPos() both choose by the instruction
    // set, which this call may replace.
    co_await _reReadInstructionType();
    if (!self)
        co_return std::nullopt;
    // The member pointer carries the caller's own action, to list, delete or print, so this one
    // routine serves all of them.
    QCoro::Task<bool> standard = (this->*standardPath)(listName);
    const bool handled = co_await standard;
    // No target tells the caller to stop, whether the work is already done, the manager is gone or
    // the batch holds several printers.
    if (!self || handled || !batchHoldsAtMostOne())
        co_return std::nullopt;
    Target target;
    if (withSelection) {
        // Read only after the waits above, since a listing may have replaced the list and reset
        // the index; name and range check then belong to the same list.
        const int index = selectedIndex(listName);
        if (index < 0 || index >= list(listName).size()) {
            ToastService::showToast(translate(QStringLiteral("noFileSelect")));
            co_return std::nullopt;
        }
        target.name = list(listName).at(index);
    }
    if (!firstPrinterKnown())
        co_return std::nullopt;
    target.printerId = firstPrinterId();
    co_return target;
}

QCoro::Task<std::optional<PrinterStorageManager::Target>>
PrinterStorageManager::_changeTarget(QString listName, StandardPath standardPath, bool withSelection)
{
    QPointer<PrinterStorageManager> self(this);
    // The permission is asked before _target(), because the standard path inside it may already
    // delete or print. An empty batch skips the question and ends at firstPrinterKnown() at the
    // latest.
    if (!HttpApi::batchIdsList.isEmpty()) {
        auto allowed = account_check::mayChangePrinters();
        if (!co_await std::move(allowed) || !self)
            co_return std::nullopt;
    }
    QCoro::Task<std::optional<Target>> chosen = _target(listName, standardPath, withSelection);
    co_return co_await std::move(chosen);
}

QCoro::Task<void> PrinterStorageManager::_getListAll(QString listName)
{
    QCoro::Task<std::optional<Target>> chosen =
        _target(listName, &PrinterStorageManager::_getImageListByStanderInstruction, false);
    const std::optional<Target> target = co_await chosen;
    if (!target)
        co_return;
    const QString printerId = target->printerId;
    // Checked after _target(), which may have just updated the instruction set the decision
    // depends on.
    if (checkPrintIsPos(listName)) {
        co_await getPosMachineImg(printerId);
        co_return;
    }
    co_await listByGetVal(listName, printerId);
}

QCoro::Task<void> PrinterStorageManager::listByGetVal(QString listName, QString printerId)
{
    QPointer<PrinterStorageManager> self(this);
    const OverlayGuard overlay(QStringLiteral("reading"));
    co_await promise::getReadData(printerId, 1);
    const QString command = custom_instruction::getVal(listName);
    promise::Reply reply = co_await promise::getResponseData(printerId, command, 1, 1);
    // Up to five repeats, one second apart, so at most six requests; any other code, or no reply
    // at all, ends the loop at once.
    for (int repeat = 0; repeat < notReadyRepeats && replyCode(reply) == notReadyCode; ++repeat) {
        co_await timing::sleep(1000ms);
        reply = co_await promise::getResponseData(printerId, command, 1, 1);
    }
    // Without a reply the old list and selection stay; a reply with an error code shows a message
    // and empties the list instead.
    if (!self || !reply)
        co_return;
    const std::optional<int> code = replyCode(reply);
    QStringList names;
    if (code == 0) {
        const QString data = replyData(reply).trimmed();
        // Both a blank answer and "00" mean an empty listing. For fonts the list then gets one
        // entry without text, which can still be selected for a test print.
        if (data.isEmpty() || data == QLatin1String("00")) {
            if (listName == fonts)
                names = QStringList{QString()};
        } else {
            // The data is hex text, so it is decoded before it is split: "612c62" becomes "a,b"
            // and gives the two names a and b.
            const QString text = hex_transfer::hexToString(data);
            if (listName == bitmaps)
                names = imageNamesOfListing(text);
            else if (!text.trimmed().isEmpty())
                names = text.split(QLatin1Char(','));
        }
    } else {
        ToastService::showToast(error_text::errorCode(code.value_or(-1)));
    }
    mutableList(listName) = names;
    // The old index would point at another file in the new list.
    resetSelectedIndex(listName);
    emit changed();
}

// The names come by value: the coroutine works on its own copy while a listing may replace the
// list it was taken from.
QCoro::Task<void> PrinterStorageManager::deleteByDo(QString listName, QString printerId, QStringList names)
{
    for (const QString &name : names) {
        const std::optional<QString> command = doFileCommand(QStringLiteral("delete"), listName, name);
        // A name the command cannot carry is skipped, and the remaining files are still deleted.
        if (!command)
            continue;
        co_await promise::getWriteData(printerId, *command);
        // Awaited before the loop goes on, so the next delete is not sent while this one's answer
        // is being read.
        co_await promise::getResponseDataEOF(printerId);
    }
}

QCoro::Task<void> PrinterStorageManager::_deleteAll(QString listName)
{
    QPointer<PrinterStorageManager> self(this);
    QCoro::Task<std::optional<Target>> chosen =
        _changeTarget(listName, &PrinterStorageManager::_deleteAllImageByStanderInstruction, false);
    const std::optional<Target> target = co_await chosen;
    if (!target)
        co_return;
    const QString printerId = target->printerId;
    const OverlayGuard overlay(QStringLiteral("deleting"));
    // The NV graphics path has one command for all images and lists again by itself, so no names
    // are needed here.
    if (checkPrintIsPos(listName)) {
        co_await delAllPostMachineImg(printerId);
        co_return;
    }
    co_await deleteByDo(listName, printerId, list(listName));
    if (!self)
        co_return;
    emit changed();
    // For fonts the kept list is emptied without asking the printer again; the other kinds are
    // listed anew.
    if (listName == fonts) {
        _state.fontList.clear();
        resetSelectedIndex(listName);
        emit changed();
    } else {
        co_await _getListAll(listName);
    }
}

QCoro::Task<void> PrinterStorageManager::_deleteSelect(QString listName)
{
    QPointer<PrinterStorageManager> self(this);
    QCoro::Task<std::optional<Target>> chosen =
        _changeTarget(listName, &PrinterStorageManager::_deleteSpecifyImageByStanderInstruction, true);
    const std::optional<Target> target = co_await chosen;
    if (!target)
        co_return;
    const QString printerId = target->printerId;
    const QString name = target->name;
    if (checkPrintIsPos(listName)) {
        // On this path the list holds key texts, not file names; one that is not a whole number
        // ends the request with nothing sent.
        const std::optional<int> number = keyNumber(name);
        if (number)
            co_await delAppointPostMachineImg(*number, printerId);
        co_return;
    }
    const OverlayGuard overlay(QStringLiteral("deleting"));
    const QStringList one{name};
    co_await deleteByDo(listName, printerId, one);
    if (!self)
        co_return;
    // As in _deleteAll(), fonts are updated only in the kept list. removeAll() also drops further
    // entries with the same name, and the selection is reset because the rows after it have moved
    // up.
    if (listName == fonts) {
        _state.fontList.removeAll(name);
        resetSelectedIndex(listName);
        emit changed();
    } else {
        co_await _getListAll(listName);
    }
}

QCoro::Task<void> PrinterStorageManager::_printSelect(QString listName)
{
    QCoro::Task<std::optional<Target>> chosen =
        _changeTarget(listName, &PrinterStorageManager::_printImageByStanderInstruction, true);
    const std::optional<Target> target = co_await chosen;
    if (!target)
        co_return;
    const QString printerId = target->printerId;
    const QString name = target->name;
    if (checkPrintIsPos(listName)) {
        const std::optional<int> number = keyNumber(name);
        // The position is taken from the state at this moment, after the waits, so a change made
        // meanwhile still counts.
        if (number)
            co_await printPostMachineImg(*number, printerId, _state.imgPositionType);
        co_return;
    }
    const std::optional<QString> command = doFileCommand(QStringLiteral("print"), listName, name);
    if (!command)
        co_return;
    const OverlayGuard overlay(QStringLiteral("printing"));
    co_await promise::getWriteData(printerId, *command);
}

// ---- ESC/POS NV graphics ----------------------------------------------------------------------

QCoro::Task<void> PrinterStorageManager::getPosMachineImg(QString printerId)
{
    QPointer<PrinterStorageManager> self(this);
    const promise::Reply reply =
        co_await promise::getResponseDataOld(printerId, read_del_print_image::posKeyListCommand(), 3);
    const std::optional<QStringList> keys = read_del_print_image::posKeyList(reply);
    // A reply without a readable key list leaves the shown images as they were.
    if (!self || !keys)
        co_return;
    _state.imageList = *keys;
    emit changed();
}

QCoro::Task<void> PrinterStorageManager::delAllPostMachineImg(QString printerId)
{
    QPointer<PrinterStorageManager> self(this);
    co_await promise::getWriteData(printerId, read_del_print_image::posDeleteAllCommand());
    // The keys are read back so that the list follows the printer and not the assumption that the
    // delete worked.
    if (self)
        co_await getPosMachineImg(printerId);
}

QCoro::Task<void> PrinterStorageManager::delAppointPostMachineImg(int imageNumber, QString printerId)
{
    QPointer<PrinterStorageManager> self(this);
    // coverImgID() converts the key number for the command, and printPostMachineImg() must use the
    // same conversion to address the same image.
    co_await promise::getWriteData(printerId,
                                   read_del_print_image::posDeleteOneCommand(read_del_print_image::coverImgID(imageNumber)));
    if (self)
        co_await getPosMachineImg(printerId);
}

QCoro::Task<void> PrinterStorageManager::printPostMachineImg(int imageNumber, QString printerId, int position)
{
    co_await promise::getWriteData(
        printerId, read_del_print_image::posPrintCommand(read_del_print_image::coverImgID(imageNumber), position));
}

// ---- auto template label mode -----------------------------------------------------------------

QCoro::Task<void> PrinterStorageManager::_queryAutoLabelMode()
{
    const QString printerId = firstPrinterId();
    if (printerId.isEmpty())
        co_return;
    QPointer<PrinterStorageManager> self(this);
    try {
        const promise::Reply reply = co_await promise::getResponseDataOld(printerId, autoLabelQuery, 3);
        QString data = replyData(reply).toLower();
        // Blanks are removed so that the ending can be compared: "00 01" with a line break becomes
        // "0001" and reads as on. A failed code or an ending other than 01 reads as off.
        data.remove(QRegularExpression(QStringLiteral("\\s")));
        const bool on = replyCode(reply) == 0 && data.size() >= 2 && data.endsWith(QLatin1String("01"));
        if (!self || !_tools)
            co_return;
        _tools->mutableState().autoLabelMode = on;
        emit changed();
    } catch (...) {
        // An exception is logged and leaves the mode at its previous value, unlike a reply with an
        // error code, which sets it to off.
        LogUtils::d(QStringLiteral("queryAutoLabelMode error: ") + error_hooks::describeCurrentException());
    }
}

QCoro::Task<void> PrinterStorageManager::_autoLabel()
{
    // Exactly one printer is required: the first test rules out several, the second none.
    if (!batchHoldsAtMostOne() || HttpApi::batchIdsList.isEmpty())
        co_return;
    QPointer<PrinterStorageManager> self(this);
    auto allowed = account_check::mayChangePrinters();
    // The batch is tested again because it can be emptied while the permission is awaited.
    if (!co_await std::move(allowed) || !self || !_tools || HttpApi::batchIdsList.isEmpty())
        co_return;
    // Form 1 uses the fixed key commands; other forms use the named setting. A missing
    // auto_label_cmd reads as 0 and so takes the named setting.
    const int form = intOf(group("AutoTemplateDownloadParam"), "auto_label_cmd", 0);
    // Remembered before the command goes out, so the command and the flip at the end start from
    // the same mode even if a query changes it meanwhile.
    const bool on = _tools->state().autoLabelMode;
    QString command;
    if (form == 1)
        command = on ? autoLabelOff : autoLabelOn;
    else
        command = custom_instruction::setVal(QStringLiteral("autoform_switch"), on ? QStringLiteral("off") : QStringLiteral("on"));
    const QString printerId = firstPrinterId();
    co_await promise::getWriteData(printerId, command);
    if (!self)
        co_return;
    // The order is write, save, reset: the changed value goes out before the save, and the save
    // before the restart.
    co_await sendRestartOrSaveParam(printerId, QStringLiteral("save_param_zone"));
    if (!self)
        co_return;
    co_await sendRestartOrSaveParam(printerId, QStringLiteral("reset_printer"));
    if (!self || !_tools)
        co_return;
    if (form == 0 || form == 1) {
        _tools->mutableState().autoLabelMode = !on;
        emit changed();
    }
}

// The key is both the member of the settings group that allows the step and the name of the
// command sent. A step that is not set to true is skipped, and a failure is only logged, so a
// failed save does not keep the reset from being sent.
QCoro::Task<void> PrinterStorageManager::sendRestartOrSaveParam(QString printerId, QString key)
{
    const Json g = group("AutoTemplateDownloadParam");
    const std::string k = key.toStdString();
    if (!g.contains(k) || !g[k].is_boolean() || !g[k].get<bool>())
        co_return;
    try {
        const promise::Reply reply = co_await promise::getWriteData(printerId, custom_instruction::doCommand(key));
        if (replyCode(reply) != 0)
            LogUtils::d(QStringLiteral("autoLabel followUp ") + key + QStringLiteral(" failed, res: ") + replyText(reply));
    } catch (...) {
        LogUtils::d(QStringLiteral("autoLabel followUp ") + key + QStringLiteral(" error: ")
                    + error_hooks::describeCurrentException());
    }
}

// ---- font test print ----------------------------------------------------------------------------

std::optional<QString> PrinterStorageManager::selectedFont() const
{
    // The optional separates no selection from a selected entry without text, which listByGetVal()
    // can put into the font list.
    const int index = _state.activeIndexFonts;
    if (index < 0 || index >= _state.fontList.size())
        return std::nullopt;
    return _state.fontList.at(index);
}

QCoro::Task<void> PrinterStorageManager::testTextPrint()
{
    if (!batchHoldsAtMostOne())
        co_return;
    // Selection, text and charset are checked before the reconnect, so a missing input is reported
    // without any exchange with the printer.
    const std::optional<QString> font = selectedFont();
    if (!font) {
        ToastService::showToast(translate(QStringLiteral("noFontSelect")));
        co_return;
    }
    if (_state.currentTestText.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("enterTextTip")));
        co_return;
    }
    if (_state.fontCharset.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("noCharacterSelect")));
        co_return;
    }
    QPointer<PrinterStorageManager> self(this);
    co_await reconnect::reconnect();
    if (!self)
        co_return;
    co_await _reReadInstructionType();
    if (!self || !_tools)
        co_return;
    // A listing or a delete may have changed the font list meanwhile: the font still selected
    // must be the one the operator chose.
    if (selectedFont() != font) {
        ToastService::showToast(translate(QStringLiteral("noFontSelect")));
        co_return;
    }
    if (!firstPrinterKnown())
        co_return;
    auto allowed = account_check::mayChangePrinters();
    // The printer is looked up once more, since the batch may have changed during the permission
    // question; the id below is therefore read only after the last wait.
    if (!co_await std::move(allowed) || !self || !_tools || !firstPrinterKnown())
        co_return;
    const QString printerId = firstPrinterId();
    const OverlayGuard overlay(QStringLiteral("writing"));
    const Json vector = group("VectorParam");
    const QString language = _tools->state().instructionSet;
    // A missing PreFontHead is passed as a null value, for which fontPrefix() gives no prefix. The
    // language is the one read after _reReadInstructionType(), so prefix and command agree.
    const std::optional<QString> prefix =
        fontPrefix(vector.contains("PreFontHead") ? vector["PreFontHead"] : Json(), language);
    try {
        co_await print_text_test::assignPrinterCommandByType(language, printerId, _state.currentTestText,
                                                             _state.fontCharset == QLatin1String("uft-8"),
                                                             *font, prefix);
    } catch (const promise::EncodingError &e) {
        // Nothing is sent for a text the chosen encoding cannot hold; the operator is told why.
        ToastService::showToast(translate(QStringLiteral("operationFail"), {}, {QString::fromUtf8(e.what())}));
    }
}
