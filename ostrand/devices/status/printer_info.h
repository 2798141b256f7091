#pragma once
// Status texts of a printer's answer to the value read of "printer_status": the reply's data
// (blank-separated hexadecimal bytes) is decoded into the translated texts of the conditions
// that apply, joined by ", " (a translation's own trailing "," is dropped, so the text ends
// with no separator; callers that want the first condition take the part before the first ",").
//
// Forms by the number of parts: 20 (bytes 17 and 18, active high), 5 (bytes 0 to 2, active
// low), 10 (the 5-byte form of its first five bytes); any other count decodes to "".
//
// Pure apart from log lines. A used part that is not a hexadecimal number, and a list too short
// for its form, raise StatusDecodeError.
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace printer_info {

class StatusDecodeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The 5-byte form over the first three parts (at least three); the translation of "normal"
// when nothing applies. Logs "printerStatus:" with the text before that substitution.
QString setPrinterErrorStatus5(const QStringList &parts);

// The 20-byte form over parts 17 and 18 (at least nineteen parts); "normal" as above.
QString setPrinterErrorStatus20(const QStringList &parts);

// The decoded text of a status reply by its part count (20, 5 or 10), "" for any other count.
QString decodeStatusReply(const QString &data);

// The status worker's decoding: decodeStatusReply, with the translation of "normal" replaced
// by the translation of "connected". Prints "analysisStatusResult 20:->" or
// "analysisStatusResult 5:->" with the result.
QString analysisPrinterStatusValue(const QString &data);

// What a status box shows for a status reply: the decoded text, or the translation of
// "unknownStatus" when the reply cannot be decoded (a part that is not hexadecimal, a part
// count of no form), which is then logged with the reason.
QString statusTextOf(const QString &data);

// The part of a decoded text before its first "," (the whole text when it has none).
QString firstStatus(const QString &decoded);

} // namespace printer_info
