/*
 * Delivers error texts to exchangeable sinks, by way of a queued call on the application object. A
 * sink is looked up at delivery, not when the error is reported, so one installed in between
 * already receives the text. Connection errors fall back to the plain sink when no connection sink
 * is set, and without an application object delivery is immediate.
 */
#include "toolkit/ErrorReport.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <utility>

namespace krachberg {

namespace {

// The function-local static is built at its first use, so a sink can be set even during static
// initialisation.
TErrorSink& errorSink()
{
    static TErrorSink sink = [](const QString& text) {
        std::fprintf(stderr, "krachberg: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    return sink;
}

struct TConnectionSinks {
    TConnectionErrorSink report;
    TWithdrawSink withdraw;
};

TConnectionSinks& connectionSinks()
{
    static TConnectionSinks sinks;
    return sinks;
}

// Runs deliver once the running handler has returned, or at once without an application.
template <typename Deliver>
void queued(Deliver&& deliver)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        deliver();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<Deliver>(deliver), Qt::QueuedConnection);
}

} // namespace

void setConnectionErrorSinks(TConnectionErrorSink report, TWithdrawSink withdraw)
{
    connectionSinks() = TConnectionSinks{std::move(report), std::move(withdraw)};
}

void reportConnectionError(const QString& text, const QObject* connection)
{
    // The pointer is captured as a plain value and only handed on; nothing here dereferences it,
    // and the object may be gone by delivery.
    queued([text, connection] {
        if (connectionSinks().report) {
            connectionSinks().report(text, connection);
            return;
        }
        if (errorSink())
            errorSink()(text);
    });
}

void withdrawConnectionErrors(const QObject* connection)
{
    queued([connection] {
        if (connectionSinks().withdraw)
            connectionSinks().withdraw(connection);
    });
}

void setErrorSink(TErrorSink sink)
{
    errorSink() = std::move(sink);
}

QString withFullStop(const QString& text)
{
    // The test for empty text comes first because back() needs a character. "Ende" gets a stop,
    // while "Ende!" stays as it is, since "!" has a lower code.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void reportError(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        if (errorSink())
            errorSink()(text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text] {
            if (errorSink())
                errorSink()(text);
        },
        Qt::QueuedConnection);
}

} // namespace krachberg
