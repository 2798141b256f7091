/*
 * Builds one basic settings page from the configuration and moves its values between the form, the
 * printer and a file. BasicSetState parses the fields, holds the FormData shared with the form and
 * runs the button actions as coroutines; BasicSet draws the result whenever the state or the
 * locale changes. Reads and writes reconnect first and then check that a printer and the form are
 * left, since both can vanish during the wait. The form is rebuilt only when its fields differ, so
 * an ordinary redraw keeps what it remembers.
 */
#include "system_setting/basic_set/basic_set.h"

#include "core/request/http_api.h"
#include "core/tool/app_preferences.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/i18n.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "system_setting/basic_set/basic_set_file.h"
#include "ui_kit/design_size.h"
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/panel.h"

#include <QScrollArea>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace basic_set {

QString localeText()
{
    // Turns "zh-CN" into "zh_CN", for example.
    QString locale = Localization::instance().currentLocale();
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    return locale;
}

std::vector<int> pageNumbers()
{
    // No configuration and an unreadable one both give an empty list, so callers need not handle
    // an exception.
    if (!system_config::batchPrinterConfig())
        return {};
    try {
        return system_config::getBasicConfigList();
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("basic setting pages not readable: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString panelTitle(int page)
{
    // Page 0 has the bare title; page 2 gets "2" appended directly, without a space.
    return translate(QStringLiteral("basicSetting")) + (page == 0 ? QString() : QString::number(page));
}

QString pageTitle(int page, const QString &language)
{
    const QString fallback = panelTitle(page);
    const system_config::Json block = system_config::getBasicConfigByIndex(page);
    const auto list = block.find("LanguageList");
    if (list == block.end() || !list->is_array())
        return fallback;
    return i18n::getLanguageText(*list, language, fallback);
}

} // namespace basic_set

// ---- BasicSetState ------------------------------------------------------------------------

BasicSetState::BasicSetState(int basicIndex, BasicSet *page)
    : QObject(page), formData(std::make_shared<FormData>()), _basicIndex(basicIndex), _page(page),
      _highlightTimer(new QTimer(this))
{
    // Drops the highlight once its time is over; the changed signal then makes the page pass the
    // empty key to the form.
    _highlightTimer->setSingleShot(true);
    connect(_highlightTimer, &QTimer::timeout, this, [this] {
        highlightKey.reset();
        emit changed();
    });
    // Starts from the present size, so the first notification is compared with the real batch and
    // not with 0.
    lastBatchSize = int(HttpApi::batchIdsList.size());
    _listener = HttpApi::connectPrinterCount.listen(this, [this](const int &n) { onBatchSize(n); });
    _basicSetListenerOnlyReadConfig =
        HttpApi::readPrinterConfigCount.listen(this, [this](const QString &) { onModelViewed(); });
}

BasicSetState::~BasicSetState()
{
    // Both callbacks capture this, so they are cancelled before the object goes.
    _listener.cancel();
    _basicSetListenerOnlyReadConfig.cancel();
}

DynamicFormScreen *BasicSetState::form() const
{
    // Null until the page has first drawn itself, so callers must test the result.
    return _page ? _page->form() : nullptr;
}

FormFieldList BasicSetState::getOrParseFields()
{
    // The cache is valid for one page index and one language. Returning the same list is also what
    // lets BasicSet::redraw() recognise its fields and keep the form.
    if (fieldsCache && cachedIndex == _basicIndex && cachedLanguage == language)
        return *fieldsCache;
    const system_config::Json block = system_config::getBasicConfigByIndex(_basicIndex);
    const auto list = block.find("BasicSettingList");
    // A missing or malformed list is parsed as an empty array and gives a form without fields.
    const system_config::Json items =
        list != block.end() && list->is_array() ? *list : system_config::Json::array();
    fieldsCache = dynamic_form::parseForm(QString::fromStdString(items.dump()), language);
    cachedIndex = _basicIndex;
    cachedLanguage = language;
    return *fieldsCache;
}

void BasicSetState::clearFieldsCache()
{
    fieldsCache.reset();
    cachedIndex.reset();
    cachedLanguage.reset();
}

QList<InsButton *> BasicSetState::getButtonList()
{
    // The actions hold a guarded pointer because a button may outlive this state.
    QPointer<BasicSetState> self(this);
    auto button = [](const char *title, std::function<void()> action) {
        InsButtonParams params;
        params.title = QString::fromLatin1(title);
        params.minWidth = Dim::w(120);
        params.onPressed = std::move(action);
        return new InsButton(std::move(params));
    };
    QList<InsButton *> buttons;
    buttons.append(button("setting", [self] {
        if (self)
            spawn(self->writeChanges());
    }));
    // "read" is offered for exactly one printer. onBatchSize() has the bar redrawn when the batch
    // reaches or leaves that size.
    if (HttpApi::batchIdsList.size() == 1)
        buttons.append(button("read", [self] {
            if (self)
                spawn(self->readAll());
        }));
    buttons.append(button("load", [self] {
        if (self)
            spawn(self->importFile());
    }));
    buttons.append(button("storage", [self] {
        if (self)
            spawn(self->exportFile());
    }));
    return buttons;
}

// Reading needs the one printer; the overlay opened here is closed by the form's read, or
// here when no printer (or no form) is left after reconnecting.
namespace {
// The pointer is taken by value so that the coroutine keeps its own copy; a reference could dangle
// after the first wait.
QCoro::Task<void> reconnectAndRead(QPointer<BasicSetState> state)
{
    co_await reconnect::reconnect();
    // The form is looked up after the wait, because reconnecting can reset the page and replace
    // it.
    DynamicFormScreen *form = state ? state->form() : nullptr;
    if (HttpApi::batchIdsList.isEmpty() || !form) {
        ToastService::closeLoading();
        co_return;
    }
    QPointer<DynamicFormScreenState> formState(form->state());
    co_await formState->readData();
}
} // namespace

void BasicSetState::triggerReadCurrentBasicSet()
{
    if (HttpApi::connectIdsList.size() != 1)
        return;
    // The automatic read happens once for this state; resetPage() does not clear the flag.
    if (!AppPreferences::getAutoReadBasicSetting() || _hasAutoRead) {
        LogUtils::d(QStringLiteral("basic setting page %1: no automatic read (switched off or already read)")
                        .arg(_basicIndex));
        return;
    }
    // Set before the coroutine starts, so a second call during the read does not begin another.
    _hasAutoRead = true;
    ToastService::showLoading(translate(QStringLiteral("reading")));
    spawn(reconnectAndRead(QPointer<BasicSetState>(this)));
}

QCoro::Task<void> BasicSetState::readAll()
{
    ToastService::showLoading(translate(QStringLiteral("reading")));
    co_await reconnectAndRead(QPointer<BasicSetState>(this));
}

QCoro::Task<void> BasicSetState::writeChanges()
{
    // Follows this very form: if the page replaces it during a wait, the write stops instead of
    // going to the new one.
    QPointer<DynamicFormScreen> form(this->form());
    if (!form)
        co_return;
    // The entries are taken before the reconnect, so later edits do not change what is written.
    // Without a result the function leaves before the overlay opens, and writeEnded is not sent.
    const std::optional<FormEntryList> list = form->state()->submit();
    if (!list)
        co_return;
    QPointer<BasicSetState> self(this);
    _writing = true;
    // Ends the write on every way out; the page may be gone by then.
    const auto ended = qScopeGuard([self] {
        if (!self)
            return;
        self->_writing = false;
        emit self->writeEnded();
    });
    ToastService::showLoading(translate(QStringLiteral("writing")));
    co_await reconnect::reconnect();
    if (HttpApi::batchIdsList.isEmpty() || !form) {
        ToastService::closeLoading();
        co_return;
    }
    co_await timing::sleep(std::chrono::milliseconds(100));
    // The pause is another point where the page can go, so the form is tested again.
    if (!form) {
        ToastService::closeLoading();
        co_return;
    }
    QPointer<DynamicFormScreenState> formState(form->state());
    co_await formState->writeData(*list);
}

QCoro::Task<void> BasicSetState::exportFile()
{
    // A copy, so edits made while the export is waiting do not reach the file.
    const FormData values = *formData;
    const FormFieldList fields = getOrParseFields();
    co_await basic_set_file::exportValues(values, fields);
}

QCoro::Task<void> BasicSetState::importFile()
{
    QPointer<BasicSetState> self(this);
    const std::optional<FormData> values = co_await basic_set_file::importValues();
    if (values && self)
        self->applyImported(*values);
}

void BasicSetState::applyImported(const FormData &values)
{
    // Merges instead of replacing: with a=1 and b=2 in the form, a file holding only b=3 gives a=1
    // and b=3.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        (*formData)[it.key()] = it.value();
    // The parsed items and the form stay: parsing again would start every row from its
    // default visibility (hiding what an imported choice shows, so its value would neither be
    // seen nor written) and a new form would forget the values last read from the printer.
    // The form redraws the imported values and applies its visibility rules to them instead.
    if (DynamicFormScreen *f = form())
        for (const FormFieldPtr &field : f->state()->fields())
            f->state()->handleChange(field, false);
    emit changed();
}

void BasicSetState::resetPage()
{
    // Cleared in place because the form shares this object; a new one would cut the two apart.
    formData->clear();
    if (DynamicFormScreen *f = form())
        f->state()->reset();
    // Must come before changed, or the redraw would get the cached fields of the previous
    // configuration.
    clearFieldsCache();
    emit changed();
}

void BasicSetState::onBatchSize(int n)
{
    const int old = lastBatchSize;
    // True when the size crosses between below two and two or more. Going from 1 to 2 sends
    // changed and then buttonBarChanged, 2 to 3 sends nothing, and 0 to 1 only resets the page.
    if ((old < 2 && n >= 2) || (old >= 2 && n < 2))
        emit changed();
    if (old == 0 && n > 0)
        resetPage();
    else if (old == 1 || n == 1)
        emit buttonBarChanged();
    lastBatchSize = n;
}

void BasicSetState::onModelViewed()
{
    resetPage();
}

void BasicSetState::scrollToField(const QString &key)
{
    // Set before changed is sent, so that the redraw already passes the key on.
    highlightKey = key;
    // Starting the timer again restarts it, so a second jump gets its full highlight time.
    _highlightTimer->start(timing::scaled(std::chrono::milliseconds(3000)));
    emit changed();
    QPointer<BasicSetState> self(this);
    // Waits for the next pass of the event loop, when the redraw is done, and looks up the form
    // only then, as it may be a new one.
    QTimer::singleShot(0, this, [self, key] {
        if (!self)
            return;
        if (DynamicFormScreen *f = self->form())
            f->state()->scrollToField(key);
    });
}

// ---- BasicSet ------------------------------------------------------------------------------

BasicSet::BasicSet(int basicIndex, QWidget *parent) : QWidget(parent)
{
    _state = new BasicSetState(basicIndex, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll);
    connect(_state, &BasicSetState::changed, this, &BasicSet::redraw);
    connect(_state, &BasicSetState::buttonBarChanged, this, &BasicSet::redrawButtonBar);
    connect(&Localization::instance(), &Localization::localeChanged, this, &BasicSet::redraw);
    redraw();
}

void BasicSet::redraw()
{
    // Must be set before the fields are fetched, since the language is part of the cache key.
    // After a locale change the fields are therefore parsed again and the form is rebuilt.
    _state->language = basic_set::localeText();
    const FormFieldList fields = _state->getOrParseFields();
    if (!_form || _form->state()->fields() != fields)
        rebuildContent();
    else
        _form->setHighlightKey(_state->highlightKey);
    redrawButtonBar();
}

void BasicSet::rebuildContent()
{
    DynamicFormScreenParams params;
    params.fields = _state->getOrParseFields();
    // Shared with the state, so entered values survive a rebuild of the form.
    params.formData = _state->formData;
    params.isReadOnly = false;
    params.showButtons = true;
    params.highlightKey = _state->highlightKey;

    auto *inner = new QWidget;
    _inner = new QVBoxLayout(inner);
    _form = new DynamicFormScreen(std::move(params), inner);
    _inner->addWidget(_form);
    // The old bar belongs to the content that setWidget() deletes below; without this,
    // redrawButtonBar() would touch a deleted widget.
    _buttonBar = nullptr;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("basicSetContent"));
    kit::fillBackground(content, Qt::white);
    auto *column = new QVBoxLayout(content);
    column->addWidget(new Panel(basic_set::panelTitle(_state->basicIndex()), inner, false, content));
    column->addStretch();
    // The old content (and its form) goes with this.
    _scroll->setWidget(content);
}

void BasicSet::redrawButtonBar()
{
    if (!_inner)
        return;
    if (_buttonBar) {
        // A press may be what redraws the bar: the old one goes once its events are done.
        _inner->removeWidget(_buttonBar);
        _buttonBar->hide();
        _buttonBar->deleteLater();
    }
    InsButtonGroupParams params;
    params.insets = {{QStringLiteral("top"), Dim::h(20)}};
    // The buttons are made anew each time, so the bar always matches the present batch size.
    for (InsButton *b : _state->getButtonList())
        params.buttons.append(b);
    _buttonBar = new InsButtonGroup(std::move(params));
    _inner->addWidget(_buttonBar);
}

QStringList BasicSet::buttonCaptions() const
{
    QStringList captions;
    if (auto *group = qobject_cast<InsButtonGroup *>(_buttonBar))
        for (QWidget *w : group->buttons())
            if (auto *b = qobject_cast<InsButton *>(w))
                captions.append(b->caption());
    return captions;
}

// Compares the title key, such as "read", and not the translated caption. Gives false when the
// present bar lacks that button.
bool BasicSet::pressButton(const QString &titleKey)
{
    if (auto *group = qobject_cast<InsButtonGroup *>(_buttonBar))
        for (QWidget *w : group->buttons())
            if (auto *b = qobject_cast<InsButton *>(w); b && b->params().title == titleKey) {
                // Returns straight after the click, because the press may replace the bar being
                // searched.
                b->click();
                return true;
            }
    return false;
}
