#pragma once
// The state of one settings form: the fields, the page's values (formData) and the values last
// read from or accepted by the printers (oldValues), the binding rules, and the reads and
// writes of the form. DynamicFormScreen draws it; a page may also drive it without a screen.
//
// Everything runs on the GUI thread. The operations report to the operator themselves
// (toasts, the loading overlay, result dialogs) and never raise: readData and writeData catch
// every error and show "readFail" / "writeFail".
//
// Values count as written only once the printers accepted them: submit() does not touch
// oldValues; writeData() records a submitted value in oldValues when every printer wrote it.
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/form_field_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// One printer's part of a form write.
struct FormPrinterTaskParams {
    qint64 id = 0;          // the device id of the selected row
    FormEntryList entries;  // the submitted list
};

// One printer's outcome: the items that failed there (empty: everything was written).
struct FormPrinterTaskResult {
    qint64 id = 0;
    QList<dynamic_form::Result> failures;
    bool restartSent = false; // "reset_printer" was sent to the printer
};

class DynamicFormScreenState : public QObject {
    Q_OBJECT
public:
    // Told of a field and its value after every select or radio change and for every field
    // after a read.
    using ChangeCallback = std::function<void(const FormFieldPtr &, const FormValue &)>;

    // The parameter name of the Wi-Fi switch field ("0" shows that field alone).
    static const QString wifiSwitchName;
    static bool isWifiSwitch(const FormFieldPtr &field);

    // The buzzer key and children are taken from these fields, once.
    DynamicFormScreenState(FormFieldList fields, FormDataPtr formData, ChangeCallback onChange = {},
                           QObject *parent = nullptr);

    const FormFieldList &fields() const { return _fields; }
    FormFieldPtr field(const QString &key) const;
    FormData &formData() { return *_formData; }
    const FormData &oldValues() const { return _oldValues; }
    const QString &buzzerKey() const { return _buzzerKey; }
    const QStringList &buzzerChildList() const { return _buzzerChildList; }
    bool isBuzzerChild(const QString &key) const;
    bool isBusy() const { return _isBusy; }

    // The fields whose rows are drawn now: only the Wi-Fi switch while its value is "0",
    // else every field that is not hidden; in field order.
    FormFieldList shownFields() const;

    // Empties formData and oldValues and redraws.
    void reset();
    // Asks the screen to bring the row of the key into view (nothing when it is not shown).
    void scrollToField(const QString &key);
    // The binding rules for a changed field (see the source for the rules).
    void handleChange(const FormFieldPtr &field, bool isResetValue = true);

    // Editor changes. A text-like editor stores its text (an "inputNumber" "-" as ""); a select
    // or radio editor stores the chosen value, redraws and applies the binding rules.
    void storeText(const FormFieldPtr &field, const QString &text);
    void storeChoice(const FormFieldPtr &field, const FormValue &value);

    // One item read or written on a printer, with the item's protocol from entry.source.
    // Throws form_json::FormConfigError for an item without its protocol members.
    static QCoro::Task<dynamic_form::Result> makeFormItemTask(QString printerId, FormEntry entry,
                                                              dynamic_form::FormTaskType type, int clearBuffer);

    // Reads every field (or, with oneField, the field of that key, ignoring case) from the
    // first selected printer into formData and oldValues; closes the loading overlay and shows
    // "readSuccess" (whole form) or the failed fields.
    QCoro::Task<void> readData(bool oneField = false, QString key = QString());

    // The changed fields to write, or none (after a toast saying why, or silently when no
    // field may be written to this selection).
    std::optional<FormEntryList> submit();
    // The one field of a row's "setting" button, or none.
    std::optional<FormEntryList> submitSpecifiedItem(const QString &key);
    // Writes the list to every selected printer (at most five at once), reports per printer,
    // closes the loading overlay and reopens the printers 500 ms later. Answers the printers'
    // results (completion order).
    QCoro::Task<QList<FormPrinterTaskResult>> writeData(FormEntryList list);
    // One printer's write.
    QCoro::Task<FormPrinterTaskResult> makeSinglePrinterTask(FormPrinterTaskParams params);

    // The row buttons.
    QCoro::Task<void> readRow(QString key);
    QCoro::Task<void> writeRow(QString key);
    QCoro::Task<void> scanWifi(QString key);

    // The widget over which result dialogs open (the screen sets itself).
    void setDialogContext(QWidget *context) { _context = context; }

signals:
    // The rows are to be drawn again from the state.
    void changed();
    void scrollRequested(const QString &key);

private:
    void applyBindings(const FormFieldPtr &field, bool isResetValue);
    void updateLimits(const FormFieldPtr &field, std::optional<int> dpi);
    void storeRead(const FormFieldPtr &field, const dynamic_form::Result &result, std::optional<int> dpi);
    void recordAccepted(const FormEntryList &list, const QList<FormPrinterTaskResult> &results);
    std::optional<QString> refusalOf(const FormFieldPtr &field, const std::optional<FormValue> &value) const;
    std::optional<FormValue> valueOf(const QString &key) const;

    FormFieldList _fields;
    FormDataPtr _formData;
    ChangeCallback _onChange;
    FormData _oldValues;
    QString _buzzerKey;
    QStringList _buzzerChildList;
    bool _isBusy = false;
    QPointer<QWidget> _context;
};
