#pragma once

#include "toolkit/ErrorReport.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace krachberg {

// The texts that reportError reports while one of these lives, collected in place of shown:
// it is the list itself, so a test compares, takes or clears it as one. Afterwards reports go
// to stderr, so that one arriving late still shows in the test's output. One at a time.
class TReportedErrors : public QStringList {
public:
    TReportedErrors()
    {
        setErrorSink([this](const QString& text) { append(text); });
    }
    ~TReportedErrors()
    {
        setErrorSink([](const QString& text) { std::fprintf(stderr, "reported: %s\n", qPrintable(text)); });
    }
    TReportedErrors(const TReportedErrors&) = delete;
    TReportedErrors& operator=(const TReportedErrors&) = delete;
};

} // namespace krachberg
