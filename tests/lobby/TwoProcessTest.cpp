#include "LobbyTestSupport.h"

#include "client/FormClient.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// The program as the dedicated host, in a process of its own on a port of the system's choice.
class TDedicatedHost {
public:
    explicit TDedicatedHost(const QStringList& extra)
    {
        m_process.setProgram(QStringLiteral(KRACHBERG_EXE));
        m_process.setArguments(QStringList{QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0")} +
                               extra);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }

    ~TDedicatedHost()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }))
            m_process.kill();
        waitUntil([this] { return m_process.state() == QProcess::NotRunning; });
    }

    // The port from its line "listening on port N"; 0 when it does not say within the time.
    quint16 port()
    {
        static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
        quint16 port = 0;
        waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_output));
            if (match.hasMatch())
                port = static_cast<quint16>(match.captured(1).toUInt());
            return port != 0 || m_process.state() == QProcess::NotRunning;
        });
        return port;
    }

    // Stops it as a user would with Ctrl-C; true when it ended by itself with status 0.
    bool stop()
    {
        m_process.terminate();
        if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }))
            return false;
        m_output += m_process.readAllStandardOutput();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // What it printed, and why it ended if it did.
    QString output()
    {
        QString text = QString::fromUtf8(m_output + m_process.readAllStandardError());
        if (m_process.error() != QProcess::UnknownError)
            text += m_process.errorString();
        return text;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

TEST(TwoProcesses, PlayerWindowsOfTheLobbyPlayAGameOnTheDedicatedHost)
{
    TReportedErrors errors;
    TDedicatedHost dedicated({QStringLiteral("--seed"), QStringLiteral("99")});
    const quint16 port = dedicated.port();
    ASSERT_NE(port, 0) << dedicated.output().toStdString();

    auto lobby = newLobby(loopbackOptions(port), QStringLiteral("Anna"));
    lobby->B_Client->click();
    TFormClient* anna = lobby->ClientForm;
    ASSERT_TRUE(waitTillNamed(*anna));
    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    TFormClient* ben = lobby->ClientForm;
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; }))
        << statusOf(*anna).toStdString();
    EXPECT_EQ(lobby->host()->clients().Count, 0) << "a joining lobby hosts nobody";

    ben->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return aimingShown(*ben) && sameStateEverywhere({anna, ben}); }));
    EXPECT_FALSE(aimingShown(*anna)) << "Ben started, Ben moves first";

    const TGameResult game = playToTheEnd({anna, ben});
    ASSERT_TRUE(game.over) << game.failure.toStdString();

    anna->E_Chat->setText(QStringLiteral("noch eins?"));
    anna->BitBtn1->click();
    // The dedicated host told who joined, announced its turn time at the start, told who was
    // knocked out and names the winner with the score before the players' chat.
    EXPECT_TRUE(waitUntil([&] {
        // Anna was there when Ben joined; Ben came after Anna's line.
        const auto shows = [](QStringList lines) {
            if (lines.value(0) == QStringLiteral("Krachberg: Anna ist dabei."))
                lines.removeFirst();
            return lines.size() == 5 && lines[0] == QStringLiteral("Krachberg: Ben ist dabei.") &&
                   lines[1] == QStringLiteral("Krachberg: Jeder Zug hat 60 Sekunden. Wer länger braucht, wird übersprungen.") &&
                   lines[2].endsWith(QStringLiteral(" ist ausgeschieden.")) &&
                   lines[3].startsWith(QStringLiteral("Krachberg: ")) &&
                   lines[3].contains(QStringLiteral(" hat gewonnen. Siege: ")) &&
                   lines[4] == QStringLiteral("Anna: noch eins?");
        };
        return chatLines(*anna).value(0) == QStringLiteral("Krachberg: Anna ist dabei.") &&
               shows(chatLines(*anna)) && shows(chatLines(*ben));
    })) << chatLines(*anna).join(QLatin1Char('|')).toStdString();

    anna->close();
    EXPECT_TRUE(waitUntil([&] { return statusOf(*ben) == WaitForPlayersText; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();

    lobby->close();
    EXPECT_TRUE(dedicated.stop());
    EXPECT_TRUE(dedicated.output().contains(QStringLiteral("\nstopped\n"))) << dedicated.output().toStdString();
    // Its log has the winner line that the players saw.
    const QString winnerLine = chatLines(*ben).value(1);
    EXPECT_TRUE(dedicated.output().contains(QStringLiteral("\nchat host: ") + winnerLine + QLatin1Char('\n')))
        << winnerLine.toStdString() << "\n" << dedicated.output().toStdString();
}
