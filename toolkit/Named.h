#pragma once

#include <QObject>
#include <QString>

namespace krachberg {

// The object with its Qt object name: the windows' controls are found by their names.
template <typename Object>
Object* named(Object* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace krachberg
