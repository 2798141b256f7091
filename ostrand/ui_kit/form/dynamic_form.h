#pragma once
// The settings form's description and its one-item printer protocol.
//
// Parsing: a page's item list (JSON text) becomes the ordered list of FormFieldModel.
// parseForm never throws (a malformed item ends the parse, see below); parseFormItem and
// parseFormItemColumns throw form_json::FormConfigError for a required member that is missing
// or of another type.
//
// Protocol: one item is read with "getkey"/"getval" or written with "setkey"/"setval" through
// the print service. readData and writeData never throw for a failed or missing reply: the
// failure travels in the Result.
#include "ui_kit/form/form_field_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace dynamic_form {

using Json = nlohmann::ordered_json;

// ---- description --------------------------------------------------------------------------

// The editor kind of an InputType: 1 "input", 2 "select", 3 "ip", 4 "mac", 5 "inputNumber",
// 6 "password", 7 "radioGroup"; anything else "input".
QString editorKind(qint64 inputType);

// The item list (JSON text) to fields, sorted by showOrder (items whose IsEnable is false left
// out). locale: the app's locale text ("zh_CN" or "zh-CN"). On a malformed text or item the
// parse stops: the error is printed after "Error parsing JSON data: " and sent to the debug
// log, and the fields built before it are answered in list order, unsorted.
//
// Millimetre limits use HttpApi::connectedPrinterDpi; with no known resolution the field's
// limits are the item's dot limits (Min, Max) and the field stays in dots (unitDpi 0).
FormFieldList parseForm(const QString &jsonText, const QString &locale);
// One item to one field (the millimetre limits are written into the item copy kept as source).
FormFieldPtr parseFormItem(Json item, const QString &locale);
// A HashList (or none / null) to the option records, ascending by order.
QList<FormOption> parseFormItemColumns(const Json &hashList, const QString &locale);

// Width of a form's label column: the widest "*" + label + "：" on one line at the label size
// (14), over all fields (hidden ones too); 0 for no fields.
int getLabelMaxWidth(const FormFieldList &fields);

// ---- protocol -----------------------------------------------------------------------------

// The protocol description of one item, from its source.
struct FormItemConfig {
    int functionType = 0; // 1 key, 2 named value, anything else invalid
    int keyID = 0;
    int keyLength = 0;
    int keyType = 0;
    QString valID;
    int keyScalerType = 0;
    qint64 keyScalerParam = 0;
    QString keyEncode;   // carried, not used
    int getDPIType = 0;
    int rangeType = 0;
    bool secret = false; // a password item: its value never reaches a log

    // Every member required (FunctionType ... RangeType integers, ValID and KeyEncode texts);
    // throws form_json::FormConfigError.
    static FormItemConfig fromSource(const Json &source);
    // "FormItemConfig{functionType:1, keyID:...}" (keyEncode and secret not shown).
    QString toString() const;
};

// Outcome of one item read or write.
struct Result {
    QString key;
    bool success = false;
    QString data;    // the value read; empty after a write or a failure
    QString message;
};

enum class FormTaskType { read, write };
enum class FormTaskStatus { success, fail, errorFunctionType };

// "成功", "失败", "非法的 FunctionType".
QString defaultMessage(FormTaskStatus status);

// Reads one parameter (clearBuffer 1 or 0).
QCoro::Task<Result> readData(QString printerId, QString key, FormItemConfig config, int clearBuffer);
// Writes one parameter; the value is a text.
QCoro::Task<Result> writeData(QString printerId, QString key, QString value, FormItemConfig config, int clearBuffer);
// readData for read, writeData for write.
QCoro::Task<Result> sendData(QString printerId, QString key, FormItemConfig config, int clearBuffer,
                             FormTaskType type, QString value);

} // namespace dynamic_form
