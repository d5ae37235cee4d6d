/*
 * Error texts go to one replaceable sink shared by the whole program. With an application object
 * the report waits in its event queue; without one the sink is called at once.
 */
#include "toolkit/ErrorReport.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace krachberg {

namespace {

TErrorSink& errorSink()
{
    static TErrorSink sink = [](const QString& text) {
        std::fprintf(stderr, "krachberg: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    return sink;
}

} // namespace

void setErrorSink(TErrorSink sink)
{
    errorSink() = std::move(sink);
}

QString withFullStop(const QString& text)
{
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
            // The sink is looked up when the queued call runs, so one installed after the report
            // still gets it.
            if (errorSink())
                errorSink()(text);
        },
        Qt::QueuedConnection);
}

} // namespace krachberg
