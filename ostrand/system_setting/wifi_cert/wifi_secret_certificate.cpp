/*
 * Builds the certificate page and runs its jobs: pick a file, split and send a PKCS#12 file, send
 * one PEM text, or send the server settings. Inputs write straight into _state, and redraw()
 * rebuilds the widgets from it. A job checks busy and its input, sets busy, gathers a QVariantMap
 * and hands it with a task function to writeToBatch, which gives one TaskResult per printer. The
 * page may be destroyed while a job is suspended, so after a co_await a job touches members only
 * through a live QPointer and otherwise works on local copies and static functions.
 */
#include "system_setting/wifi_cert/wifi_secret_certificate.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/files/certificate.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

using wifi_cert::TaskParams;
using wifi_cert::TaskResult;

// The whole file as UTF-8 text; raises when it cannot be read or is not UTF-8.
QString readUtf8File(const QString &path)
{
    // The file is opened without text mode, so line endings reach the printer as they stand in the
    // file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Assigning to a QString is what runs the decoding. With auto the decoder would return a lazy
    // object and hasError() would be asked before a byte was read. A byte such as 0xFF, which
    // UTF-8 never contains, sets the error.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw std::runtime_error(("not UTF-8 text: " + path).toStdString());
    return text;
}

// Turns an error text into a failed result: one row without a label, so allSucceeded() counts the
// printer as failed. The id is kept because showBatchResult() takes the printer's heading from it.
TaskResult brokenTask(const TaskParams &params, const QString &error)
{
    return TaskResult{params.id, {InfoItem{QString(), error}}};
}

// A result without rows is a success, so one row on one printer makes the whole batch fail. An
// empty list also yields true, so a caller must tell "nothing was run" apart beforehand, as
// writeToBatch does with nullopt.
bool allSucceeded(const QList<TaskResult> &results)
{
    for (const TaskResult &r : results)
        if (!r.rows.isEmpty())
            return false;
    return true;
}

// Every task gets the same data and differs only in its printer id. The map is implicitly shared,
// so a large PEM text is not duplicated for each printer.
QList<TaskParams> tasksForBatch(const QVariantMap &data)
{
    QList<TaskParams> tasks;
    for (const qint64 id : HttpApi::batchIdsList)
        tasks.append(TaskParams{id, data});
    return tasks;
}

// Reconnects the batch, then runs task for every printer of it with data. The loading overlay
// is closed when the run ends; no results when no printer is left after the reconnect.
QCoro::Task<std::optional<QList<TaskResult>>> writeToBatch(QVariantMap data,
                                                           std::function<QCoro::Task<TaskResult>(const TaskParams &)> task)
{
    co_await reconnect::reconnect();
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::closeLoading();
        co_return std::nullopt;
    }
    auto allowed = account_check::mayChangePrinters();
    if (!co_await std::move(allowed))
        co_return std::nullopt;
    // The ids are read only here, after both waits, so the tasks match the batch as it is now and
    // not as it was when the button was pressed.
    const QList<TaskParams> tasks = tasksForBatch(data);
    auto run = asyncTask::asyncTaskCompleter(tasks, std::move(task), brokenTask);
    QList<TaskResult> results = co_await std::move(run);
    ToastService::closeLoading();
    co_return results;
}

// The key doubles as the title. "..." is the one title that is not looked up as a translation key.
// The name is copied into a QString, so the caller's buffer need only last for the call.
InsButton *button(const QString &key, std::function<void()> onPressed, const char *name)
{
    InsButtonParams params;
    params.title = key;
    params.translateTitle = key != QLatin1String("...");
    params.isRound = false;
    params.onPressed = std::move(onPressed);
    auto *b = new InsButton(params);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The caption column: as wide as the longest caption of the page in the language shown.
int captionWidth()
{
    return kit::captionWidth({"certificate", "certificatePassword", "clientKey", "clientCert", "rootCA", "username", "pwd",
                              "domain", "downloadType"},
                             0);
}

// onChanged gets each edit and is the only link back to _state; value is just the starting text.
// masked hides the characters on screen and does not alter the text passed on.
InputWidget *input(const QString &labelKey, const QString &value, bool masked,
                   std::function<void(const QString &)> onChanged, const QString &name)
{
    InputWidgetParams params;
    params.label = translate(labelKey);
    params.labelWidth = captionWidth();
    params.width = 380;
    params.fixedWidth = true;
    params.value = value;
    params.obscureText = masked;
    params.onChanged = std::move(onChanged);
    auto *w = new InputWidget(params);
    w->setObjectName(name);
    return w;
}

QWidget *row(std::initializer_list<QWidget *> widgets)
{
    // The row has no parent yet; the layout it is added to later takes it over, just as
    // addWidget() here reparents the given widgets to the row. The trailing stretch keeps them
    // packed at the left.
    auto *r = new QWidget;
    auto *layout = new QHBoxLayout(r);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Dim::w(10).round());
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return r;
}

QWidget *column(std::initializer_list<QWidget *> widgets)
{
    auto *c = new QWidget;
    auto *layout = new QVBoxLayout(c);
    layout->setContentsMargins(Dim::w(10).round(), Dim::h(10).round(), Dim::w(10).round(), Dim::h(10).round());
    layout->setSpacing(Dim::h(10).round());
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return c;
}

QString batchTitle()
{
    return translate(QStringLiteral("batchDownload")) + "(.p12 " + translate(QStringLiteral("or")) + " .pfx)";
}

QString pemTitle()
{
    return translate(QStringLiteral("singleDownload")) + "(.pem)";
}

} // namespace

// _layout exists before redraw() uses it, and _content is still null then, so the first redraw
// only builds and has nothing to remove.
WifiSecretCertificate::WifiSecretCertificate(int modeType, std::optional<Json> encryptionTypeFieldSource,
                                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _modeType(modeType), _encryptionTypeFieldSource(std::move(encryptionTypeFieldSource)),
      _onClose(std::move(onClose)), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    redraw();
}

// Anything but 1 falls back to 0, so a value of 2 or an unreadable QVariant (toInt() gives 0)
// selects the PKCS#12 panel. The redraw swaps the panel; paths already entered stay in _state.
void WifiSecretCertificate::setDownloadType(int type)
{
    _state.downloadType = type == 1 ? 1 : 0;
    redraw();
}

// Returns a reference into _state, so callers can both read and assign through it. It is valid
// only while the page lives and must not be held across a co_await. rootCa leaves the switch and
// is served by the final return, so every value of the enum has a field.
QString &WifiSecretCertificate::pathOf(PathField field)
{
    switch (field) {
    case PathField::certificate:
        return _state.certificatePath;
    case PathField::clientKey:
        return _state.clientKeyPath;
    case PathField::clientCert:
        return _state.clientCertPath;
    case PathField::rootCa:
        break;
    }
    return _state.rootCaPath;
}

void WifiSecretCertificate::setPath(PathField field, const QString &path)
{
    pathOf(field) = path;
}

void WifiSecretCertificate::setBusy(bool busy)
{
    _state.busy = busy;
    redraw();
}

void WifiSecretCertificate::close()
{
    // An empty callback is allowed and makes the button do nothing. busy is not consulted here, so
    // closing during a job is possible and the job has to cope with a vanished page.
    if (_onClose)
        _onClose();
}

void WifiSecretCertificate::cleanupTempCertFiles()
{
    certificate::removeCertificateSubFiles();
}

// Static, because the page may be gone when a job fails. The overlay is closed here since an
// exception can arrive before writeToBatch reaches its own closeLoading().
void WifiSecretCertificate::showJobError(const QString &error)
{
    ToastService::closeLoading();
    ToastService::showToast(translate(QStringLiteral("operationFail"), {}, {error}));
}

// ---- jobs -----------------------------------------------------------------------------------

QCoro::Task<void> WifiSecretCertificate::chooseFile(PathField field)
{
    // There is no suspension between this test and setBusy(true), so two quick clicks on the GUI
    // thread cannot both get past it.
    if (_state.busy)
        co_return;
    QPointer<WifiSecretCertificate> self(this);
    setBusy(true);
    const QStringList extensions = field == PathField::certificate
                                       ? QStringList{QStringLiteral("p12"), QStringLiteral("pfx")}
                                       : QStringList{QStringLiteral("pem")};
    const QString path = co_await file::importFile(extensions);
    if (!self)
        co_return;
    // An empty path leaves the earlier choice untouched. The new path is stored before
    // setBusy(false), whose redraw is what makes it appear in the input.
    if (!path.isEmpty())
        pathOf(field) = path;
    setBusy(false);
}

QCoro::Task<void> WifiSecretCertificate::onBatchDownload()
{
    if (_state.busy)
        co_return;
    if (_state.certificatePath.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("chooseCertificateTip")));
        co_return;
    }
    if (_state.certificatePassword.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("passwordEmptyTip")));
        co_return;
    }
    QPointer<WifiSecretCertificate> self(this);
    // The job works on copies because the operator can go on typing into _state, or close the
    // page, while the split runs.
    const QString path = _state.certificatePath;
    const QString password = _state.certificatePassword;
    setBusy(true);
    ToastService::showLoading(translate(QStringLiteral("processing")));
    try {
        // The split's outputs go when this block is left, on every path.
        const certificate::SubFilesCleanup cleanup;
        // The list is ordered key, client certificate, CA, and the code below relies on these
        // positions. A list of another length or with an empty entry counts as a failed split;
        // comparing with QString() matches null and empty strings alike.
        const QStringList paths = co_await certificate::convertCertificateFileToCertificateSubFile(path, password);
        if (paths.size() != 3 || paths.contains(QString())) {
            ToastService::closeLoading();
            ToastService::showToast(translate(QStringLiteral("certificateDecryptFail")));
        } else {
            // Only the display needs the page. If it is gone, the write still goes ahead with the
            // local paths.
            if (self) {
                _state.clientKeyPath = paths.at(0);
                _state.clientCertPath = paths.at(1);
                _state.rootCaPath = paths.at(2);
                redraw();
            }
            QVariantMap data;
            // The PEM texts are loaded into memory while the split files still exist, and the
            // tasks receive texts, not paths. The three keys must match the names the certificate
            // task reads.
            data.insert(QStringLiteral("clientKey"), certificate::readClientKeyCertificateFileData(paths.at(0)));
            data.insert(QStringLiteral("clientCert"), certificate::readClientCertCertificateFileData(paths.at(1)));
            data.insert(QStringLiteral("rootCA"), certificate::readClientCertCertificateFileData(paths.at(2)));
            auto write = writeToBatch(data, &wifi_cert::singlePrinterWriteCertificateTask);
            const std::optional<QList<TaskResult>> results = co_await std::move(write);
            if (results)
                showWriteResult(self, *results);
        }
    } catch (...) {
        // The current exception can be described only inside the catch block. Swallowing it here
        // lets the code below still clear busy.
        showJobError(error_hooks::describeCurrentException());
    }
    if (self)
        setBusy(false);
}

// Both arguments are taken by value on purpose: setBusy() redraws and thereby discards the button
// whose lambda supplied them, so references into that lambda would dangle after the first
// suspension.
QCoro::Task<void> WifiSecretCertificate::onPemDownload(QString commandName, QString path)
{
    if (_state.busy || path.isEmpty())
        co_return;
    QPointer<WifiSecretCertificate> self(this);
    setBusy(true);
    ToastService::showLoading(translate(QStringLiteral("writing")));
    try {
        const QString text = readUtf8File(path);
        // Only an empty text is rejected here; whether a non-empty text is really PEM is not
        // checked at this point.
        if (text.isEmpty()) {
            ToastService::closeLoading();
            ToastService::showToast(translate(QStringLiteral("invalidCertificate")));
        } else {
            QVariantMap data;
            data.insert(QStringLiteral("fileData"), text);
            data.insert(QStringLiteral("doCommandCode"), commandName);
            auto write = writeToBatch(data, &wifi_cert::singlePrinterWriteSinglePemTask);
            const std::optional<QList<TaskResult>> results = co_await std::move(write);
            // Full success is announced even when the page is gone, while the list of failures
            // needs the page as its dialog's parent. No results, as for an empty batch, shows
            // nothing here.
            if (results && allSucceeded(*results))
                ToastService::showToast(translate(QStringLiteral("downloadSuccess")));
            else if (results && self)
                showBatchResult(*results);
        }
    } catch (...) {
        showJobError(error_hooks::describeCurrentException());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> WifiSecretCertificate::onServerSetup()
{
    if (_state.busy)
        co_return;
    // The checks look at trimmed text but the raw text is sent: "  " is refused, while "bob "
    // passes and goes to the task with its trailing space. Every mode other than 2 is treated as
    // the domain mode.
    if (_modeType == 2) {
        if (_state.username.trimmed().isEmpty()) {
            ToastService::showToast(translate(QStringLiteral("usernameEmptyTip")));
            co_return;
        }
        if (_state.password.trimmed().isEmpty()) {
            ToastService::showToast(translate(QStringLiteral("passwordEmptyTip")));
            co_return;
        }
    } else if (_state.domain.trimmed().isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("domainEmptyTip")));
        co_return;
    }
    QPointer<WifiSecretCertificate> self(this);
    QVariantMap data;
    // Only the fields of the shown mode are sent.
    if (_modeType == 2) {
        data.insert(QStringLiteral("username"), _state.username);
        data.insert(QStringLiteral("password"), _state.password);
    } else {
        data.insert(QStringLiteral("domain"), _state.domain);
    }
    // The mode and the item are copied so that the task lambda captures no page pointer and can
    // still be called for the remaining printers after the page has closed.
    const int mode = _modeType;
    const std::optional<Json> source = _encryptionTypeFieldSource;
    setBusy(true);
    ToastService::showLoading(translate(QStringLiteral("writing")));
    try {
        // The lambda is not a coroutine itself; it passes its captures to one that takes them by
        // value, so a started task does not depend on the lambda staying alive.
        const auto task = [mode, source](const TaskParams &p) {
            return wifi_cert::singlePrinterWriteServerSetupTask(p, mode, source);
        };
        auto write = writeToBatch(data, task);
        const std::optional<QList<TaskResult>> results = co_await std::move(write);
        if (results)
            showWriteResult(self, *results);
    } catch (...) {
        showJobError(error_hooks::describeCurrentException());
    }
    if (self)
        setBusy(false);
}

void WifiSecretCertificate::showWriteResult(const QPointer<WifiSecretCertificate> &page,
                                            const QList<TaskResult> &results)
{
    if (page)
        page->showBatchResult(results);
    else if (allSucceeded(results))
        ToastService::showToast(translate(QStringLiteral("writeSuccess")));
}

void WifiSecretCertificate::showBatchResult(const QList<TaskResult> &results)
{
    if (allSucceeded(results)) {
        ToastService::showToast(translate(QStringLiteral("writeSuccess")));
        return;
    }
    // Only printers with rows get a group: with three printers of which the second failed, the
    // dialog shows one group under the second printer's label.
    QList<InfoGroupItem> groups;
    for (const TaskResult &result : results) {
        if (result.rows.isEmpty())
            continue;
        groups.append(InfoGroupItem{device_list::deviceLabel(result.id), result.rows});
    }
    alert_dialog::showCustomDialog(this, new InfoGroup(groups));
}

// ---- page -----------------------------------------------------------------------------------

void WifiSecretCertificate::redraw()
{
    // All widgets are rebuilt from _state, so entered text survives but whatever only a widget
    // holds, such as focus or cursor position, is lost. That is why the input callbacks store
    // their text without calling redraw().
    if (_content) {
        // Out of the page at once; deleted once the event that asked for the redraw is over.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Dim::h(12).round());
    layout->addWidget(buildDownloadTypeSelector());
    layout->addWidget(_state.downloadType == 0 ? buildBatchDownloadPanel() : buildPemDownloadPanel());
    layout->addWidget(buildServerConfigPanel());
    layout->addWidget(row({button(QStringLiteral("close"), [this] { close(); }, "close")}));
    _layout->addWidget(content);
    _content = content;
}

QWidget *WifiSecretCertificate::buildDownloadTypeSelector()
{
    SelectWidgetParams params;
    // The item values 0 and 1 are the downloadType numbers that setDownloadType() stores and
    // redraw() tests, so the three must change together.
    params.items = {SelItem{batchTitle(), 0}, SelItem{pemTitle(), 1}};
    params.value = QVariant(_state.downloadType);
    params.label = translate(QStringLiteral("downloadType"));
    params.labelWidth = captionWidth();
    params.width = 300;
    params.onChange = [this](const QVariant &value) { setDownloadType(value.toInt()); };
    auto *select = new SelectWidget(params);
    select->setObjectName(QStringLiteral("downloadType"));
    return select;
}

QWidget *WifiSecretCertificate::buildBatchDownloadPanel()
{
    auto *path = input(QStringLiteral("certificate"), _state.certificatePath, false,
                       [this](const QString &t) { _state.certificatePath = t; }, QStringLiteral("certificatePath"));
    auto *pick = button(QStringLiteral("..."), [this] { spawn(chooseFile(PathField::certificate)); }, "pick.certificate");
    auto *password = input(QStringLiteral("certificatePassword"), _state.certificatePassword, true,
                           [this](const QString &t) { _state.certificatePassword = t; },
                           QStringLiteral("certificatePassword"));
    auto *download = button(QStringLiteral("download"), [this] { spawn(onBatchDownload()); }, "download.batch");
    return new Panel(batchTitle(), column({row({path, pick}), row({password, download})}), true);
}

// labelKey is both the caption and the stem of the object names: "clientKey" gives
// "clientKeyPath", "pick.clientKey" and "download.clientKey". The temporary byte arrays live until
// the end of each button() call, which is long enough because the name is copied.
QWidget *WifiSecretCertificate::buildPemFileRow(const QString &labelKey, PathField field, const QString &commandName)
{
    auto *path = input(labelKey, pathOf(field), false, [this, field](const QString &t) { pathOf(field) = t; },
                       labelKey + QStringLiteral("Path"));
    auto *pick = button(QStringLiteral("..."), [this, field] { spawn(chooseFile(field)); },
                        ("pick." + labelKey).toLatin1().constData());
    // The path is looked up when the button is pressed, not when the row is built, because typing
    // changes _state without rebuilding the row.
    auto *download = button(
        QStringLiteral("download"), [this, field, commandName] { spawn(onPemDownload(commandName, pathOf(field))); },
        ("download." + labelKey).toLatin1().constData());
    return row({path, pick, download});
}

QWidget *WifiSecretCertificate::buildPemDownloadPanel()
{
    // Each row ties a label, a path field and a device command together. A mismatch would send one
    // certificate's text under another's command, and nothing later would notice.
    return new Panel(pemTitle(),
                     column({buildPemFileRow(QStringLiteral("clientKey"), PathField::clientKey,
                                             QString::fromLatin1(wifi_cert::clientKeyCommand)),
                             buildPemFileRow(QStringLiteral("clientCert"), PathField::clientCert,
                                             QString::fromLatin1(wifi_cert::clientCertCommand)),
                             buildPemFileRow(QStringLiteral("rootCA"), PathField::rootCa,
                                             QString::fromLatin1(wifi_cert::rootCaCommand))}),
                     true);
}

QWidget *WifiSecretCertificate::buildServerConfigPanel()
{
    auto *set = button(QStringLiteral("set"), [this] { spawn(onServerSetup()); }, "set");
    QWidget *fields = nullptr;
    // This split must agree with the one in onServerSetup(), which validates and sends just the
    // fields shown here.
    if (_modeType == 2) {
        fields = column({row({input(QStringLiteral("username"), _state.username, false,
                                    [this](const QString &t) { _state.username = t; }, QStringLiteral("username"))}),
                         row({input(QStringLiteral("pwd"), _state.password, true,
                                    [this](const QString &t) { _state.password = t; }, QStringLiteral("password"))}),
                         row({set})});
    } else {
        fields = column({row({input(QStringLiteral("domain"), _state.domain, false,
                                    [this](const QString &t) { _state.domain = t; }, QStringLiteral("domain"))}),
                         row({set})});
    }
    return new Panel(translate(QStringLiteral("serverSetup")), fields, true);
}
