/*
 * Replaces the error sink with one that opens a message box for each report.
 */
#include "toolkit/MessageBoxReport.h"

#include "toolkit/ErrorReport.h"

#include <QMessageBox>

namespace krachberg {

void installMessageBoxReport()
{
    setErrorSink([](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Krachberg"), withFullStop(text),
                                    QMessageBox::Ok);
        box->setObjectName(QStringLiteral("ErrorBox"));
        // The box has no parent to delete it, so it deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

} // namespace krachberg
