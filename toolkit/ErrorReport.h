#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace krachberg {

// Errors are shown after the handler that raised them has returned: a report is queued on
// the event loop, so no handler ever waits inside a nested loop for a message box.
void reportError(const QString& text);

// Where queued reports go: stderr by default; a program with windows installs a message box
// (toolkit/MessageBoxReport.h); tests install their own to look at what was reported.
using TErrorSink = std::function<void(const QString& text)>;
void setErrorSink(TErrorSink sink);

// A full stop is appended when the text's last character has a higher code than ".".
QString withFullStop(const QString& text);

// Runs one event handler: an exception ends it at that point, what it did before stays done,
// and the exception's text is reported once the handler has returned.
template <typename Handler>
void runHandler(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
}

} // namespace krachberg
