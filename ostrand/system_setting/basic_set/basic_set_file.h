#pragma once
// The basic settings file: one page's values saved for the printer models of the batch, and
// brought back into a page. The file is UTF-8 JSON without indentation, members in this order:
//   {"support": [model of every batch printer, in device-list order], "config": {key: value}}
// It holds values only; importing fills the page's form and the operator then writes them.
//
// The functions below report to the operator themselves (toasts) and answer expected failures
// as values; what the file dialogs raise reaches the caller.
#include "ui_kit/form/form_field_model.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace basic_set_file {

using Json = nlohmann::ordered_json;

// The model of every device of HttpApi::printerAllList (in its order) whose id is in the batch.
QStringList batchModels();

// The file text. Values of password fields are left out: a saved file never holds a secret.
std::string encode(const QStringList &models, const FormData &values, const FormFieldList &fields);

// Why a file is refused: the text of the toast shown (translated).
struct Refusal {
    QString toast;
};
// The file's values, or why it is refused for a batch of these models: not JSON or not an
// object, "support" not a list, a batch model the file does not name (the first one), or
// "config" not an object, or a value of "config" that is no text, number or truth value.
// Numbers and truth values are taken as texts ("12", "1"/"0").
std::variant<FormData, Refusal> decode(const QByteArray &text, const QStringList &models);

// "storage": the save dialog (extension "json"); the values go to the chosen path, with
// ".json" added when it does not end so. Answers whether a file was written (false when cancelled or on a write error, which
// is shown).
QCoro::Task<bool> exportValues(FormData values, FormFieldList fields);

// "load": reconnects the batch, opens one ".json" file and checks it against the batch's
// models. Answers the file's values, or none when cancelled or refused (after a toast).
QCoro::Task<std::optional<FormData>> importValues();

} // namespace basic_set_file
