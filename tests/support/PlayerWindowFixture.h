#pragma once

#include "client/FormClient.h"
#include "model/Spiel.h"
#include "protocol/Messages.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/Wait.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace krachberg::test {

// A host game of `players` guns on a landscape from a fixed seed.
TSpiel hostGame(int players, std::int32_t turn = 1, TGameMode gameMode = TGameMode::TakeTurns);

// What the window's battlefield should show: `game` drawn for ownSlot at the window's view
// size, then whatever `over` paints on top (a preview).
QImage drawingOf(const TFormClient& form, const TSpiel& game, std::int32_t ownSlot,
                 const std::function<void(const TSpiel&)>& over = {});
QImage shownBy(const TFormClient& form);

// A player window named "Anna", shown, connected to a host that the test plays itself on a
// loopback server. Errors reported while a test runs are collected in `errors`; a test that
// expects none leaves it empty, and one that expects some takes them with takeErrors().
class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes as the host in one send and waits until the window has read them all.
    void deliver(const QByteArray& bytes);
    // Waits for exactly `expected` from the window, then for nothing more.
    void expectFromWindow(const QByteArray& expected);
    // The window has sent nothing since the last check.
    void expectQuiet();
    // The errors reported so far, after the queued reports have run.
    QStringList takeErrors();

    // Welcomes the window with 001:id,slot and takes its answer.
    void welcome(std::int32_t id, std::int32_t slot);

    bool aimingVisible() const;
    bool aimingHidden() const;
    QString statusText() const;

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    std::unique_ptr<TFormClient> m_form;
    TReportedErrors m_errors;

private:
    qint64 m_readByWindow = 0;
    QByteArray m_fromWindow;
};

} // namespace krachberg::test
