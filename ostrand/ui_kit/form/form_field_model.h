#pragma once
// The records of a settings form: one FormFieldModel per parameter item of the configuration,
// the values being edited (FormData) and the changed fields handed to a write (FormEntry).
//
// Fields are shared objects: the page that parsed them and the form hold the same records, so
// a change of `hidden` (the bindings) or of `min`, `max` and `tip` (after a read) is seen by
// both. Values are JSON values: texts for the text-like editors, the chosen option's value for
// a select or radio field (a text "1" and a number 1 are different values).
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using FormValue = nlohmann::ordered_json;

// One choice of a select or radio field.
struct FormOption {
    QString label;   // the language text of the choice, else its HashName
    FormValue value; // its HashValue
    qint64 order = 0; // its ShowOrder
};

struct FormFieldModel {
    QString key;                      // GUID
    QString label;                    // language text, else ParamName
    QString type;                     // "input", "select", "ip", "mac", "inputNumber", "password", "radioGroup"
    qint64 showOrder = 0;
    bool required = false;            // not IsAllowNull
    QString tip;
    QList<FormOption> options;        // ascending order
    std::optional<qint64> maxLength;
    std::optional<qint64> min;        // limits in the unit shown
    std::optional<qint64> max;
    bool readOnly = false;
    bool hidden = true;               // true unless BindParamGUID is ""
    bool hasParamBind = false;
    bool allowAll = false;
    QString paramName;                // ParamName upper-cased
    nlohmann::ordered_json source;    // the item as parsed (a copy; never the configuration)

    // The resolution the shown value and limits are based on: above 0 when the field converts
    // millimetres and was converted with that resolution; 0 while it is shown in printer dots
    // (no conversion, or no resolution was known). Writes convert back only from millimetres.
    int unitDpi = 0;
};

using FormFieldPtr = std::shared_ptr<FormFieldModel>;
using FormFieldList = QList<FormFieldPtr>;

// Field key -> value. Owned by the page (shared with the form, changed in place).
using FormData = QMap<QString, FormValue>;
using FormDataPtr = std::shared_ptr<FormData>;

// One field submitted for writing: the value, the field key and the field's item. unitDpi is
// the field's unit when it was submitted (see FormFieldModel::unitDpi).
struct FormEntry {
    std::optional<FormValue> value; // none: written as the empty text
    QString key;
    nlohmann::ordered_json source;
    int unitDpi = 0;
};
using FormEntryList = QList<FormEntry>;
