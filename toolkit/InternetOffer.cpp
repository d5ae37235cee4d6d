/*
 * Asks the router for a port mapping through the mapper, tries the outside address from this
 * machine, and turns the outcome into one report with a German line, an English log line and an
 * invitation link. The mapper's answer reaches onMapped, which finishes at once without a mapping
 * or else opens a test connection. Success, failure and time-out of that connection all meet in
 * finishCheck, which fills the report and emits it. The m_done flag is never reset, so one object
 * makes one report.
 */
#include "toolkit/InternetOffer.h"

#include "protocol/Invitation.h"
#include "toolkit/HostAndPort.h"

#include <QTcpSocket>

namespace krachberg {

QString internetLine(const TPortMapping& mapping, TReach reach)
{
    switch (mapping.outcome) {
    case TMappingOutcome::Mapped: {
        const QString where = joinHostAndPort(mapping.externalAddress, mapping.externalPort);
        // Any other reach takes the cautious text below, since a failed try from inside does not
        // prove that the port is closed.
        if (reach == TReach::Answered)
            return QStringLiteral("Im Internet erreichbar unter %1 (geprüft: die Adresse antwortet)").arg(where);
        return QStringLiteral("Im Internet erreichbar unter %1 (vom Router bestätigt; prüfen lässt sich das nur "
                              "von außen)")
            .arg(where);
    }
    case TMappingOutcome::Refused:
        return QStringLiteral("Der Router hat keine Portfreigabe erlaubt. Geben Sie TCP-Port %1 im Router von Hand "
                              "frei.")
            .arg(mapping.internalPort);
    case TMappingOutcome::NoRouter:
        return QStringLiteral("Kein Router hat auf die Bitte um Portfreigabe geantwortet (NAT-PMP, UPnP). Geben Sie "
                              "TCP-Port %1 im Router von Hand frei.")
            .arg(mapping.internalPort);
    case TMappingOutcome::DoubleNat:
        return QStringLiteral("Vor Ihrem Router steht ein zweiter Router oder das Netz Ihres Anbieters (doppeltes "
                              "NAT, CGNAT): eine direkte Einladung kann so nicht funktionieren.");
    }
    // Reached only for a value outside the enumerators; with no default label, the compiler can
    // warn when a new outcome has no case.
    return {};
}

QString internetLogLine(const TPortMapping& mapping, TReach reach)
{
    // The detail brings its own leading space and brackets, so the texts put %1 straight after a
    // word and an empty detail leaves no gap.
    const QString detail = mapping.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(mapping.detail);
    switch (mapping.outcome) {
    case TMappingOutcome::Mapped: {
        // A lease of 3600 gives "lease 3600 s"; zero stands for a mapping without an end.
        const QString lease =
            mapping.leaseS > 0 ? QStringLiteral("lease %1 s").arg(mapping.leaseS) : QStringLiteral("permanent lease");
        const QString check = reach == TReach::Answered
                                  ? QStringLiteral("checked: the address answers")
                                  : QStringLiteral("the router confirmed it; only a player outside can check it");
        // One arg call with all the texts replaces the markers in a single pass, so a percent sign
        // inside an address or link is not taken for a marker.
        return QStringLiteral("internet: reachable at %1 (%2, %3; %4); invitation %5")
            .arg(joinHostAndPort(mapping.externalAddress, mapping.externalPort), mapping.method, lease, check,
                 invitationLink(mapping.externalAddress, mapping.externalPort));
    }
    case TMappingOutcome::Refused:
        return QStringLiteral("internet: the router refused the port mapping%1; forward TCP port %2 by hand")
            .arg(detail)
            .arg(mapping.internalPort);
    case TMappingOutcome::NoRouter:
        return QStringLiteral("internet: no router answered NAT-PMP or UPnP-IGD%1; hosting without a mapping, "
                              "forward TCP port %2 by hand")
            .arg(detail)
            .arg(mapping.internalPort);
    case TMappingOutcome::DoubleNat:
        return QStringLiteral("internet: double NAT: a second router or the provider's network (CGNAT) stands in "
                              "front of the router%1; a direct invitation cannot work")
            .arg(detail);
    }
    return {};
}

TInternetOffer::TInternetOffer(std::unique_ptr<TPortMapper> mapper, QObject* parent)
    : QObject(parent), m_mapper(std::move(mapper))
{
    connect(m_mapper.get(), &TPortMapper::finished, this, &TInternetOffer::onMapped);
    // The mapper's detail goes into the log line only; the player's line stays the same whatever
    // the reason.
    connect(m_mapper.get(), &TPortMapper::lost, this, [this](const QString& detail) {
        emit lost(QStringLiteral("Der Router hat die Portfreigabe nicht verlängert; das Spiel ist im Internet nicht "
                                 "mehr erreichbar."),
                  QStringLiteral("internet: the router did not renew the port mapping (%1)").arg(detail));
    });
    m_checkTimeout.setSingleShot(true);
    connect(&m_checkTimeout, &QTimer::timeout, this, [this] { finishCheck(TReach::RouterOnly); });
}

TInternetOffer::~TInternetOffer() = default;

// Returns without a result, which comes later through the mapper's finished signal.
void TInternetOffer::start(std::uint16_t gamePort)
{
    m_mapper->map(gamePort);
}

void TInternetOffer::stop()
{
    m_mapper->unmap();
}

QString TInternetOffer::stopNow()
{
    return m_mapper->unmapNow();
}

void TInternetOffer::onMapped(const TPortMapping& mapping)
{
    // Stored before anything else because finishCheck builds its texts and link from
    // m_report.mapping.
    m_report.mapping = mapping;
    if (mapping.outcome != TMappingOutcome::Mapped) {
        finishCheck(TReach::NotChecked);
        return;
    }
    // Most routers do not carry a connection from inside to their own outside address; one
    // that does shows the mapping works end to end. The host sees one connection that closes
    // without a word.
    m_check = new QTcpSocket(this);
    connect(m_check, &QTcpSocket::connected, this, [this] { finishCheck(TReach::Answered); });
    // An error such as a refused connection ends the check early, without waiting for the
    // time-out.
    connect(m_check, &QTcpSocket::errorOccurred, this, [this] { finishCheck(TReach::RouterOnly); });
    // The system's own connect time-out can be far longer than ReachCheckMs when packets are
    // silently dropped, so the timer bounds the wait.
    m_checkTimeout.start(ReachCheckMs);
    m_check->connectToHost(QHostAddress(mapping.externalAddress), mapping.externalPort);
}

void TInternetOffer::finishCheck(TReach reach)
{
    // The socket's signals and the timer compete; the first to arrive decides and later ones
    // change nothing.
    if (m_done)
        return;
    // Set before the signal goes out, so a slot of reported that calls report() already gets the
    // result.
    m_done = true;
    m_checkTimeout.stop();
    if (m_check != nullptr) {
        // Disconnected first, so that nothing abort() sets off comes back into this object.
        m_check->disconnect(this);
        m_check->abort();
        // This may run inside a signal of the socket itself, so it must not be deleted until
        // control is back in the event loop.
        m_check->deleteLater();
        m_check = nullptr;
    }
    m_report.reach = reach;
    m_report.line = internetLine(m_report.mapping, reach);
    m_report.logLine = internetLogLine(m_report.mapping, reach);
    // For the other outcomes the invitation stays empty.
    if (m_report.mapping.outcome == TMappingOutcome::Mapped)
        m_report.invitation = invitationLink(m_report.mapping.externalAddress, m_report.mapping.externalPort);
    emit reported(m_report);
}

} // namespace krachberg
