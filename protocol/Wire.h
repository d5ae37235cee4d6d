#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace krachberg {

// Text on the wire (nick names, chat) is Windows-1252. A character that Windows-1252 cannot
// hold goes out as "?".
QByteArray toWire(const QString& text);
QString fromWire(QByteArrayView bytes);

} // namespace krachberg
