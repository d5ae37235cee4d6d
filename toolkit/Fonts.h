#pragma once

#include <QFont>
#include <QStringList>

namespace krachberg {

// A font of the first of `families` that this machine has, `pixelSize` pixels high (the
// character height, without internal leading). Where none is installed, fontconfig's
// substitute for the first one is used.
QFont fontByName(const QStringList& families, int pixelSize);

// The player window's battlefield font: Arial, 11 pixels high. Liberation Sans, which the
// setup installs, has Arial's metrics, so texts measure the same where Arial is missing.
QFont arialFont();

// The lobby window's font: MS Sans Serif, 11 pixels high. Where it is missing, Liberation Sans
// stands in for it, so that the lobby's texts measure the same on every machine that ran the
// setup.
QFont msSansSerifFont();

} // namespace krachberg
