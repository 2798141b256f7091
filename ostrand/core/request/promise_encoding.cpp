// The text encoders of the data-carrying operations (ICU converters, stopping at the first
// character the target encoding cannot hold).
#include "core/request/promise.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <string>

namespace promise {
namespace {

// Lets the unique_ptr in encode close the converter on every way out, the throws included. A
// failed open leaves a null pointer, for which unique_ptr runs no deleter.
struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};

QByteArray encode(const QString &text, const char *encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status))
        throw EncodingError(std::string("no encoder for ") + encoding + ": " + u_errorName(status));
    // ICU's default callback writes a substitution character and reports success. The stop
    // callback makes an unmappable character a failure status, which the check after the
    // conversion relies on.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter.get(), false);

    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = int32_t(text.size());
    // The macro allows for the encoding's widest character plus some slack, so even empty text
    // gets a usable buffer. The unwritten tail holds garbage until truncate cuts it off.
    QByteArray out(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(converter.get())), Qt::Uninitialized);
    const int32_t written = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()), source, length, &status);
    if (U_FAILURE(status)) {
        // Find the offending character for the message.
        UErrorCode probe = U_ZERO_ERROR;
        int32_t bad = -1;
        for (int32_t i = 0; i < length && bad < 0; ++i) {
            // A surrogate pair is probed as one unit of width 2, because either half alone would
            // fail even in UTF-8. The extra step at the end of the loop then skips the second
            // half.
            const int32_t width = QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < length ? 2 : 1;
            char buffer[16];
            ucnv_resetFromUnicode(converter.get());
            probe = U_ZERO_ERROR;
            ucnv_fromUChars(converter.get(), buffer, sizeof buffer, source + i, width, &probe);
            if (U_FAILURE(probe))
                bad = i;
            i += width - 1;
        }
        // A euro sign sent to Latin-1, for example, gives "U+20AC cannot be written in
        // ISO-8859-1".
        const QString what = bad >= 0 ? QStringLiteral("U+%1").arg(text.at(bad).unicode(), 4, 16, QLatin1Char('0')).toUpper()
                                      : QStringLiteral("the text");
        throw EncodingError((what + QStringLiteral(" cannot be written in ") + QString::fromLatin1(encoding)).toStdString());
    }
    out.truncate(written);
    return out;
}

QString hexOf(const QByteArray &bytes)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        // The cast keeps bytes from 0x80 up from becoming negative table indexes where char is
        // signed. Byte 0x1b gives index 1 and index 11, so "1b".
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        out += QLatin1Char(digits[byte >> 4]);
        out += QLatin1Char(digits[byte & 0x0f]);
    }
    return out;
}

} // namespace

const char *encodingForCodePage(int codePage)
{
    switch (codePage) {
    case 866:
        return "cp866";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "cp949";
    case 950:
        return "Big5";
    case 1254:
        return "windows-1254";
    case 1256:
        return "windows-1256";
    case 1258:
        return "UTF-8";
    default:
        return "ISO-8859-1";
    }
}

QString strToHexStr(const QString &text, const QString &encoding)
{
    // The comparison is case-sensitive: "GBK" in capitals selects UTF-8.
    return hexOf(encode(text, encoding == QStringLiteral("gbk") ? "GBK" : "UTF-8"));
}

QString strToHexStrByCodePage(const QString &text, int codePage)
{
    return hexOf(encode(text, encodingForCodePage(codePage)));
}

} // namespace promise
