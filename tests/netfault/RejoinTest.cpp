#include "tests/netfault/NetFaultTest.h"
#include "tests/support/Program.h"
#include "tests/support/ReportedErrors.h"

#include "client/PlayerSession.h"
#include "client/FormClient.h"
#include "client/LabeledEdit.h"
#include "toolkit/ClientSocket.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// How often the window tries to come back in this test: often, so that it is back soon after
// the link is.
constexpr std::int32_t RetryMs = 500;

class Rejoin : public NetFaultTest {};

// A dedicated host on this namespace's loopback, a computer player Ben and a player window
// Anna in a take-turns game. Then every packet of Anna's but Ben's vanishes, new connections
// too, until the host has found Anna gone; then they pass again. The window must find out by
// itself, come back, get its gun back and fire on its turn.
TEST_F(Rejoin, ThePlayerWindowComesBackGetsItsGunAndFiresOnItsTurn)
{
    TProgram host({"--server", "--port", "0", "--seed", "5", "--mode", "turns"});
    const std::uint16_t port = host.listeningPort(DefaultWaitMs);
    ASSERT_NE(port, 0) << host.lines().join('\n').toStdString();

    TReportedErrors errors;
    auto form = std::make_unique<TFormClient>();
    form->setReconnectTiming(RetryMs, ReconnectWindowMs);
    form->show();
    form->cs->setAddress(QStringLiteral("127.0.0.1"));
    form->cs->setPort(port);
    form->cs->open();
    form->setWindowTitle(QStringLiteral("Anna"));
    ASSERT_FALSE(host.waitForLine(QStringLiteral("^nick name 1: Anna$")).isEmpty()) << host.lines().join('\n').toStdString();
    // Ben takes his time, so that he does not shoot Anna's waiting gun down before she is back.
    TProgram ben({"--bot", "127.0.0.1", "--port", QString::number(port), "--nick", "Ben", "--level", "1", "--delay",
                  "4000"});
    ASSERT_FALSE(host.waitForLine(QStringLiteral("^nick name 2: Ben$")).isEmpty()) << host.lines().join('\n').toStdString();
    const QRegularExpression benConnected(QStringLiteral("^connection 2: slot 2, address 127\\.0\\.0\\.1$"));
    ASSERT_EQ(host.count(benConnected), 1);

    ASSERT_TRUE(waitUntil([&] { return form->B_Starten->isVisible(); }));
    form->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return form->B_Feuern->isVisible(); })) << "Anna moves first";
    const std::uint16_t annaPort = form->cs->localPort();

    // Ben's own connection is the one that stays.
    const QString benLine = ben.waitForLine(QStringLiteral("^welcome 002-: slot 2$"));
    ASSERT_FALSE(benLine.isEmpty());
    std::uint16_t benPort = 0;
    for (const QString& line : m_ns->connections().split('\n')) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)\\s+127\\.0\\.0\\.1:%1\\b").arg(port)).match(line);
        if (m.hasMatch() && m.captured(1).toUShort() != annaPort)
            benPort = m.captured(1).toUShort();
    }
    ASSERT_NE(benPort, 0) << m_ns->connections().toStdString();

    QString why;
    ASSERT_TRUE(dropPortExcept(*m_ns, port, benPort, &why)) << why.toStdString();
    QElapsedTimer cut;
    cut.start();
    form->E_Winkel->setText(QStringLiteral("60"));
    form->E_Speed->setText(QStringLiteral("75"));
    form->B_Feuern->click();

    const QString gone = host.waitForLine(QStringLiteral("^gone 1: slot 1"), VanishedPeerFoundMs);
    ASSERT_FALSE(gone.isEmpty()) << host.lines().join('\n').toStdString();
    reportDuration("host_found_the_window_gone_after_ms", cut.elapsed());
    ASSERT_TRUE(waitUntil([&] { return form->B_NeuVerbinden->isVisible(); }, VanishedPeerFoundMs))
        << form->sb->currentMessage().toStdString();
    ASSERT_TRUE(liftDrop(*m_ns, &why)) << why.toStdString();

    const QString back = host.waitForLine(QStringLiteral("^back \\d+: slot 1 \\(Anna\\)$"), 10 * RetryMs + DefaultWaitMs);
    ASSERT_FALSE(back.isEmpty()) << host.lines().join('\n').toStdString();
    reportDuration("window_back_after_ms", cut.elapsed());
    EXPECT_FALSE(form->B_NeuVerbinden->isVisible());
    EXPECT_EQ(form->session().PlayerNo(), 1);

    // Ben fires while Anna is gone or once she is back; the turn comes to her either way.
    ASSERT_TRUE(waitUntil([&] { return form->B_Feuern->isVisible(); }, DefaultWaitMs)) << host.lines().join('\n').toStdString();
    const int shotsBefore = host.count(QRegularExpression(QStringLiteral("^shot \\d+: slot 1,")));
    form->B_Feuern->click();
    ASSERT_TRUE(waitUntil([&] { return host.count(QRegularExpression(QStringLiteral("^shot \\d+: slot 1,"))) > shotsBefore; }))
        << host.lines().join('\n').toStdString();
    EXPECT_EQ(host.count(QRegularExpression(QStringLiteral("^leave 1"))), 0) << "the drop was taken for a leave";
    EXPECT_TRUE(host.waitForLine(QStringLiteral("^chat host: Krachberg: Anna ist wieder da\\.$")).size() > 0);
    for (const QString& error : errors)
        std::printf("reported: %s\n", qPrintable(error));
    form.reset();
}

} // namespace
} // namespace krachberg::netfault
