#pragma once
// One basic settings page: the settings form of one block of the model's configuration
// ("BasicSettingConfig" for page 0, "BasicSettingConfig<n>" for page n) under a panel, with a
// bar that writes the changed values to the whole batch, reads them back from the one
// printer, and imports or exports them as a file.
//
// BasicSet is the page widget; BasicSetState its state (values, parsed items, highlight,
// listeners). The page keeps its values while the operator visits other pages; they live
// until the page is replaced or reset. Everything runs on the GUI thread; the actions are
// fire-and-forget tasks that report to the operator themselves (toasts, the loading overlay).
#include "core/request/broadcast_stream.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/form/form_field_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class BasicSet;
class InsButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace basic_set {
// The current locale as "en_US".
QString localeText();
// The page numbers in use: system_config::getBasicConfigList(), empty without a selected
// model (or when the configuration's switches are malformed, which is logged).
std::vector<int> pageNumbers();
// The tab title of page n: the block's "LanguageList" text for the language, else the
// fallback: the translation of "basicSetting" followed by n (nothing for page 0).
QString pageTitle(int page, const QString &language);
// The panel title of page n: always the fallback above.
QString panelTitle(int page);
} // namespace basic_set

class BasicSetState : public QObject {
    Q_OBJECT
public:
    explicit BasicSetState(int basicIndex, BasicSet *page);
    ~BasicSetState() override;

    int basicIndex() const { return _basicIndex; }

    // The page's values by field key, shared with the form (which edits them in place).
    FormDataPtr formData;
    bool _hasAutoRead = false;
    std::optional<FormFieldList> fieldsCache;
    std::optional<int> cachedIndex;
    std::optional<QString> cachedLanguage;
    std::optional<QString> highlightKey;
    QString language;
    // The batch size the connection listener saw last.
    int lastBatchSize = 0;

    // The automatic read of the page (needs exactly one connected printer, the preference
    // "autoReadBasicSetting" and no automatic read since the last change of the batch).
    void triggerReadCurrentBasicSet();
    // The parsed items of the page, from the cache when page number and language still match.
    FormFieldList getOrParseFields();
    void clearFieldsCache();
    // The page's form, or nullptr before the first build.
    DynamicFormScreen *form() const;
    // The buttons of the bar: "setting", "read" (only with exactly one printer in the batch),
    // "load", "storage". The caller takes ownership.
    QList<InsButton *> getButtonList();
    // Highlights the row of the key for 3 s and scrolls it into view after the next frame.
    void scrollToField(const QString &key);

    // The actions of the bar.
    QCoro::Task<void> writeChanges();
    // A write of the page runs (from "setting" until its results are shown).
    bool writing() const { return _writing; }
    QCoro::Task<void> readAll();
    // "storage": saves the page's values to a file (basic_set_file.h).
    QCoro::Task<void> exportFile();
    // "load": brings a file's values into the page; the form shows them and applies its
    // visibility rules to them. The form's record of the values last read or written stays,
    // so the next "setting" writes every imported value that differs from it.
    QCoro::Task<void> importFile();
    // Copies values into the page (file members replace the page's, others stay).
    void applyImported(const FormData &values);

    // Listener bodies (public for the container and for tests).
    void onBatchSize(int size);
    void onModelViewed();

signals:
    // The page is to be drawn again (and the button bar alone, for buttonBarChanged).
    void changed();
    void buttonBarChanged();
    // A write of the page ended.
    void writeEnded();

private:
    void resetPage();

    int _basicIndex;
    bool _writing = false;
    QPointer<BasicSet> _page;
    QTimer *_highlightTimer;
    StreamSubscription _listener;
    StreamSubscription _basicSetListenerOnlyReadConfig;
};

class BasicSet : public QWidget {
    Q_OBJECT
public:
    explicit BasicSet(int basicIndex, QWidget *parent = nullptr);

    BasicSetState *state() const { return _state; }
    int basicIndex() const { return _state->basicIndex(); }
    DynamicFormScreen *form() const { return _form; }
    QWidget *buttonBar() const { return _buttonBar; }
    QScrollArea *scrollArea() const { return _scroll; }
    // The captions of the bar, in order (as translated).
    QStringList buttonCaptions() const;
    // Presses the bar's button of the title key; false when the bar has none.
    bool pressButton(const QString &titleKey);

    // Draws the page from its state: the form is built anew when the parsed items changed.
    void redraw();
    void redrawButtonBar();

private:
    void rebuildContent();

    BasicSetState *_state;
    QScrollArea *_scroll;
    QPointer<DynamicFormScreen> _form;
    QWidget *_buttonBar = nullptr;
    QVBoxLayout *_inner = nullptr;
};
