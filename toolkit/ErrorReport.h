#pragma once

#include <QString>

class QObject;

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

// Errors of one connection (connection is the object that owns it, e.g. a player's
// socket): reported like any other, unless a connection sink is installed, which also hears
// when that connection is made again and what it reported has had its day. Both are queued
// on the event loop in the order they were called, like reportError.
void reportConnectionError(const QString& text, const QObject* connection);
void withdrawConnectionErrors(const QObject* connection);
using TConnectionErrorSink = std::function<void(const QString& text, const QObject* connection)>;
using TWithdrawSink = std::function<void(const QObject* connection)>;
// Empty sinks bring the default back: connection errors go to the plain sink, and a
// withdrawal does nothing.
void setConnectionErrorSinks(TConnectionErrorSink report, TWithdrawSink withdraw);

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
