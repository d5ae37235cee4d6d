/*
 * Gives a window its F1 help dialog and the player window its tooltips, all as fixed German texts.
 * installHelp sets up a shortcut that calls showHelp, which builds the dialog around helpText the
 * first time and afterwards finds it again by its object name. No state is kept outside the Qt
 * object tree: shortcut and dialog are children of the window and are destroyed with it.
 * describePlayerWindow is independent of this and needs a form whose controls already exist.
 */
#include "client/Help.h"

#include "client/FormClient.h"
#include "client/LabeledEdit.h"
#include "toolkit/PaintBox.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

namespace krachberg {

namespace {

// Serves as window title and as the key by which showHelp finds an existing dialog, so the object
// name set and the one looked up must stay the same.
constexpr const char* HelpName = "Hilfe";
// Wide enough for the text's lines without crowding.
constexpr int HelpWidth = 420;

} // namespace

// The text is HTML for a rich text label. Captions and figures such as the 90 seconds are written
// out here, so a change to them elsewhere has to be repeated by hand.
QString helpText()
{
    return QStringLiteral(
        "<h3>Krachberg</h3>"
        "<p><b>Zielen:</b> Wenn Sie am Zug sind (\"Machen Sie Ihren Zug...\"), erscheinen die "
        "Zielhilfen. Den Winkel stellt der linke Schieber ein (links 180 Grad, rechts 0 Grad), die "
        "Geschwindigkeit der rechte; oder tippen Sie beides in \"Winkel:\" und \"Speed:\". Achten Sie "
        "auf den Wind oben links. Ein Doppelklick auf die Ecke oben links zeigt die ganze Flugbahn.</p>"
        "<p><b>Feuern:</b> \"Feuer\" oder Enter schickt den Schuss ab. Wer bei \"nacheinander "
        "feuern\" zu lange braucht, wird übersprungen.</p>"
        "<p><b>Chat:</b> Text in die Zeile neben \"Send\" tippen und Enter drücken; alle Mitspieler "
        "lesen ihn.</p>"
        "<p><b>Zurück ins Spiel:</b> Bricht die Verbindung ab, verbindet sich das Fenster selbst "
        "neu (\"Neu verbinden\" versucht es sofort); der Server hält Ihre Kanone 90 Sekunden lang. "
        "Nach einem Absturz bietet die Lobby \"Zurück ins Spiel\" mit demselben Namen an.</p>"
        "<p><b>Spiele finden:</b> Die Lobby zeigt unter \"Spiele im Netz\" die Spiele im lokalen Netz; "
        "ein Doppelklick tritt bei. Ein eigenes Spiel bietet \"Server starten\" an, \"Computer\" holt "
        "einen Computerspieler dazu.</p>"
        "<p><b>Im Internet:</b> Mit \"Im Internet anbieten\" bittet die Lobby den Router, den Port "
        "des Spiels freizugeben, und zeigt, unter welcher Adresse Freunde es erreichen; \"Einladung "
        "kopieren\" daneben legt den Link krachberg://ADRESSE:PORT in die Zwischenablage. Mit einer "
        "\"Vermittlung:\" bekommt ein Server einen Einladungscode; \"Einladung kopieren\" dort legt "
        "dessen Link in die Zwischenablage. Wer einen Link unter \"Server:\" einträgt, tritt bei, "
        "direkt oder über die Weiterleitung. \"Spiele im Internet\" zeigt die öffentlichen Spiele.</p>"
        "<p><b>Aufnahmen:</b> Jedes gespielte Spiel wird aufgenommen; \"Aufnahmen\" in der Lobby "
        "spielt es noch einmal ab.</p>");
}

void showHelp(QWidget* window)
{
    // Closing only hides the dialog, as it is not set to delete itself, so a later call finds it
    // here and skips the building.
    auto* help = window->findChild<QDialog*>(QLatin1String(HelpName), Qt::FindDirectChildrenOnly);
    if (help == nullptr) {
        help = new QDialog(window, Qt::Dialog);
        help->setObjectName(QLatin1String(HelpName));
        help->setWindowTitle(QLatin1String(HelpName));
        help->setModal(false);
        auto* layout = new QVBoxLayout(help);
        auto* text = new QLabel(helpText(), help);
        text->setObjectName(QStringLiteral("HilfeText"));
        text->setWordWrap(true);
        text->setTextFormat(Qt::RichText);
        // With the width fixed, the wrapped text has a definite height, which adjustSize below
        // needs to fit the dialog.
        text->setFixedWidth(HelpWidth);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, help);
        // The Close button has the reject role, so its click arrives as rejected.
        QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
        layout->addWidget(buttons);
        // Sizes the dialog before it is first shown; the centring below would otherwise work with
        // a default size.
        help->adjustSize();
    }
    // Done on every call, so the help follows a window that has moved. A frame at (100, 100) of
    // 800 by 600 has its centre at (499, 399); a dialog of 440 by 500 then goes to (279, 149).
    const QRect over = window->frameGeometry();
    help->move(over.center() - QPoint(help->width() / 2, help->height() / 2));
    help->show();
    // For a dialog that is already open show() changes nothing; this brings it to the front.
    help->raise();
}

// Call it once for each window: with two shortcuts on the same key Qt reports the press as
// ambiguous and activated is not emitted.
void installHelp(QWidget* window)
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    // Passing window as the context ends the connection with it, so the captured pointer is not
    // used after its destruction.
    QObject::connect(f1, &QShortcut::activated, window, [window] { showHelp(window); });
}

void describePlayerWindow(TFormClient& form)
{
    form.B_Feuern->setToolTip(QStringLiteral("Den Schuss mit Winkel und Speed abfeuern (Enter)"));
    form.B_Starten->setToolTip(QStringLiteral("Ein neues Spiel starten: Sie beginnen"));
    form.B_Refresh->setToolTip(QStringLiteral("Das Schlachtfeld neu zeichnen"));
    form.B_NeuVerbinden->setToolTip(QStringLiteral("Sofort neu mit dem Server verbinden"));
    form.E_Winkel->setToolTip(QStringLiteral("Winkel des Schusses in Grad: 0 nach rechts, 90 senkrecht, 180 nach links"));
    form.E_Speed->setToolTip(QStringLiteral("Geschwindigkeit des Schusses"));
    // The slider runs against the numbers, so that its left end matches a shot to the left.
    form.tb_winkel->setToolTip(QStringLiteral("Winkel einstellen: ganz links 180 Grad, ganz rechts 0 Grad"));
    form.tb_speed->setToolTip(QStringLiteral("Geschwindigkeit einstellen"));
    form.E_Chat->setToolTip(QStringLiteral("Eine Nachricht an alle Mitspieler; Enter schickt sie ab"));
    form.M_Chat->setToolTip(QStringLiteral("Die Nachrichten der Mitspieler und des Servers"));
    form.BitBtn1->setToolTip(QStringLiteral("Die Nachricht an alle schicken"));
    form.Label1->setToolTip(QStringLiteral("Doppelklick: die ganze Flugbahn zeigen oder nur ihren Anfang"));
    form.Anzeige->setToolTip(QStringLiteral("Das Schlachtfeld; oben links steht der Wind. F1: Hilfe"));
    form.L_Countdown->setToolTip(QStringLiteral("So lange haben Sie noch für Ihren Zug"));
}

} // namespace krachberg
