#include "protocol/Wire.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QList>

namespace krachberg {

QByteArray toWire(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    Q_ASSERT_X(encoder.isValid(), "ToWire", "Qt lacks the windows-1252 converter");
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;

    // The converter marks what it cannot hold with SUB; redo it a character at a time so that
    // a real SUB in the text stays and each unmappable character becomes one "?".
    bytes.clear();
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        QStringEncoder single("windows-1252");
        const char32_t c = cp;
        const QByteArray one = single.encode(QString::fromUcs4(&c, 1));
        if (single.hasError() || one.size() != 1)
            bytes.append('?');
        else
            bytes.append(one);
    }
    return bytes;
}

QString fromWire(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252");
    Q_ASSERT_X(decoder.isValid(), "FromWire", "Qt lacks the windows-1252 converter");
    return decoder.decode(bytes);
}

} // namespace krachberg
