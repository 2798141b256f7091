#pragma once
// The buzzer parameter group: one four-byte key (KeyID 219 or 251) shown as several fields.
// Byte 0 is the switch (the buzzer field itself), bytes 1 to 3 its child fields (the buzzer
// field's ParamBindList). Reading the buzzer fills the children; writing any of them writes
// the buzzer key with all bytes composed. Every byte is held as a decimal text 0..255.
//
// Functions that decode or compose throw std::invalid_argument for input they cannot use.
#include "ui_kit/form/form_field_model.h"

#include <QString>
#include <QStringList>

namespace deal_buzzer {

// Whether an item is a buzzer item (its KeyID is 219 or 251). An item without an integer
// KeyID is not one.
bool isBuzzerItem(const nlohmann::ordered_json &source);

// The key of the first buzzer field of the list, or "".
QString getBuzzerKey(const FormFieldList &fields);
// The first buzzer field's ParamBindList (printed after "读取 蜂鸣器列表"), or a list holding
// one empty text when there is none.
QStringList readBuzzerListFormField(const FormFieldList &fields);
bool checkISBuzzerChild(const QString &key, const QStringList &buzzerChildList);

// A buzzer reply ("01 03 05 02"): index 0..3 the part at that index read as hexadecimal; any
// other index the first part read as decimal; answered as decimal text. Throws for a missing
// part or one that is not a number.
QString getBuzzerData(const QString &reply, int index);
// A decimal text in lower-case hexadecimal, at least two digits; "" counts as 0. Throws for a
// text that is not a decimal number.
QString decimalToHex(const QString &decimal);
// The composed buzzer value (decimal text): the buzzer entries' values, then each child's
// value in formData (none counts as 0), as bytes, the switch least significant. Throws for a
// value that is not a whole number from 0 to 255 (it would shift the other bytes).
QString saveBuzzer(const QStringList &buzzerChildList, const FormEntryList &entries, const FormData &formData);

// Whether a byte value can be composed: none, "" or a whole number 0..255.
bool isByteValue(const QString &text);

} // namespace deal_buzzer
