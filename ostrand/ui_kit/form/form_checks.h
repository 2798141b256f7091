#pragma once
// Values the printers cannot take, refused before anything is sent. Each check answers the
// translated message to show, or none when the value can be written.
#include "ui_kit/form/form_field_model.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace form_checks {

// An "ip" field: empty, or four decimal parts from 0 to 255 ("ipPartInvalid").
// A "mac" field: empty, or six groups of two hexadecimal digits ("macInvalid").
// Other kinds: always writable here (the command builder checks the rest).
std::optional<QString> editorRefusal(const FormFieldModel &field, const std::optional<FormValue> &value);

// The buzzer group: the switch and every child must be empty or a whole number from 0 to 255
// ("buzzerByteInvalid", naming the first field that is not).
std::optional<QString> buzzerRefusal(const FormFieldList &fields, const QString &buzzerKey,
                                     const QStringList &buzzerChildList, const FormData &formData);

} // namespace form_checks
