#pragma once
// The bytes of one ESC/POS print job, appended piece by piece.
#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>

class EscPosCommandGenerator {
public:
    // Text -> bytes; raises for a character it cannot write.
    using Encoder = std::function<QByteArray(const QString &)>;

    // Each value modulo 256.
    void appendValue(std::initializer_list<int> values);
    void appendBytes(const QByteArray &bytes);
    // The encoder's bytes of the text, then 0D 0A.
    void appendText(const Encoder &encoder, const QString &text);
    // GS L nL nH.
    void setLeftMargin(int dots);
    // 00 0A, n times.
    void feedLines(int n);

    const QByteArray &commands() const { return _bytes; }

    // The encoders the barcode jobs use. They raise std::invalid_argument for a character above
    // 0x7F (ascii) or a broken surrogate pair (utf8).
    static QByteArray ascii(const QString &text);
    static QByteArray utf8(const QString &text);

private:
    QByteArray _bytes;
};
