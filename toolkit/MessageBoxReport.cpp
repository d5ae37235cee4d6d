/*
 * Shows reported errors as message boxes by installing the sinks that receive them. A connection's
 * error box is tagged with the connection's address, placed over its window and remembered in a
 * list shared by the two connection sinks; the second sink finds it there by its tag and closes
 * it. Placement reads the mark that keepClearOfErrorBoxes leaves on widgets, so a widget must be
 * marked before the box is placed.
 */
#include "toolkit/MessageBoxReport.h"

#include "toolkit/ErrorReport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace krachberg {

namespace {

constexpr const char* KeepClearProperty = "krachbergKeepClearOfErrorBoxes";
constexpr const char* ConnectionProperty = "krachbergConnection";
// Between the box and the window's edge or what it keeps clear.
constexpr int BoxMargin = 8;

// The box has no parent and deletes itself when closed, so callers must not delete it and should
// hold it only through a QPointer.
QMessageBox* errorBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Krachberg"), withFullStop(text), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// The window a connection's object belongs to: its nearest widget ancestor's window.
QWidget* windowOf(const QObject* connection)
{
    // The search starts at the object itself, so a connection that is a widget counts too; null
    // gives no window.
    for (const QObject* o = connection; o != nullptr; o = o->parent())
        if (o->isWidgetType())
            return static_cast<const QWidget*>(o)->window();
    return nullptr;
}

// The top of what the window keeps clear, in global coordinates; the window's bottom when
// it keeps nothing clear.
int clearTop(const QWidget& window)
{
    int top = window.mapToGlobal(QPoint(0, window.height())).y();
    for (const QWidget* w : window.findChildren<QWidget*>())
        if (w->property(KeepClearProperty).toBool())
            top = std::min(top, w->mapToGlobal(QPoint(0, 0)).y());
    return top;
}

// A box that has deleted itself leaves a null entry here, which the sinks sweep out.
std::vector<QPointer<QMessageBox>>& connectionBoxes()
{
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

} // namespace

void keepClearOfErrorBoxes(QWidget* widget)
{
    widget->setProperty(KeepClearProperty, true);
}

void placeConnectionErrorBox(QMessageBox& box, const QObject* connection)
{
    const QWidget* window = windowOf(connection);
    if (window == nullptr || !window->isVisible())
        return;
    box.adjustSize();
    // Before the box is first shown its geometry may not be final, so the size hint serves as a
    // lower bound.
    const QSize size = box.frameGeometry().size().expandedTo(box.sizeHint());
    const QRect inner(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect frame = window->frameGeometry();
    const int x = inner.center().x() - size.width() / 2;
    // With the inner top at 100 and the first marked widget at 500, 400 pixels are free; a box 150
    // high then goes to 100 + 125 = 225.
    const int free = clearTop(*window) - inner.top();
    QPoint at(x, inner.top() + std::max(0, (free - size.height()) / 2));
    // In those 400 pixels a box 395 high does not fit, as 395 + 8 is 403.
    if (size.height() + BoxMargin > free) {
        // Above the window, or beside it where the screen has no room above.
        at = QPoint(x, frame.top() - size.height() - BoxMargin);
        const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
        // With the frame's top at 70 that box would start at 70 - 395 - 8 = -333, off a screen
        // whose usable area begins at 0, so it goes to the right of the window.
        if (screen != nullptr && at.y() < screen->availableGeometry().top())
            at = QPoint(frame.right() + BoxMargin, frame.top());
    }
    box.move(at);
}

void installMessageBoxReport()
{
    setErrorSink([](const QString& text) { errorBox(text)->open(); });
    setConnectionErrorSinks(
        [](const QString& text, const QObject* connection) {
            QMessageBox* box = errorBox(text);
            // The address is stored as a plain number, used only for comparing and never followed
            // back to the object.
            box->setProperty(ConnectionProperty, QVariant::fromValue(reinterpret_cast<quintptr>(connection)));
            placeConnectionErrorBox(*box, connection);
            box->open();
            // Placed again because the window frame and final size are known only once the box is
            // shown; the first placing keeps it from appearing elsewhere.
            placeConnectionErrorBox(*box, connection);
            std::erase_if(connectionBoxes(), [](const QPointer<QMessageBox>& b) { return b.isNull(); });
            connectionBoxes().emplace_back(box);
        },
        [](const QObject* connection) {
            const auto key = QVariant::fromValue(reinterpret_cast<quintptr>(connection));
            // Closing only schedules the deletion, so the list does not change during the loop,
            // and a box closed here may leave its entry until a later sweep.
            for (const QPointer<QMessageBox>& box : connectionBoxes())
                if (!box.isNull() && box->property(ConnectionProperty) == key)
                    box->close();
            std::erase_if(connectionBoxes(), [](const QPointer<QMessageBox>& b) { return b.isNull(); });
        });
}

} // namespace krachberg
