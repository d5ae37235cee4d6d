#pragma once

#include "host/GameRecorder.h"
#include "host/RecordLimits.h"
#include "protocol/Recording.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace krachberg {

// The lobby's host keeps so many of its last games and deletes older ones.
inline constexpr int LobbyKeptGames = 20;
static_assert(MaxRecordedGameBytes <= MaxRecordingBytes, "a recording stays one that --replay reads");

// Writes each game into a file of its own in one folder (protocol/Recording.h), each message
// as it goes out and flushed at once: a host that dies loses at most the message it was
// writing. The file's name comes from the host's clock alone, "game-YYYYMMDD-HHMMSS.krb"
// (with "-2", "-3" ... when that name is taken), never from what players send. With a limit
// it keeps only the newest files of that shape in the folder, and with a byte budget only as
// many of the newest as fit it beside the game being written (counted at its largest,
// MaxRecordedGameBytes). A game's file ends, whole, at MaxRecordedGameBytes.
class TFileRecorder : public TGameRecorder {
public:
    // keep: how many recordings stay in the folder, 0 for all. log gets one line per file
    // begun and per failure.
    TFileRecorder(QString folder, int keep, std::function<void(const QString&)> log = {});
    ~TFileRecorder() override;
    TFileRecorder(const TFileRecorder&) = delete;
    TFileRecorder& operator=(const TFileRecorder&) = delete;

    // The bytes the folder's recordings may take at most, the file being written counted at
    // MaxRecordedGameBytes; 0 for no budget.
    void setByteBudget(qint64 bytes) { m_byteBudget = bytes; }

    // Makes the folder where it is missing; empty on success, otherwise why not.
    QString prepare();

    void gameStarted(std::int64_t nowMs) override;
    void sentToAll(std::int64_t nowMs, QByteArrayView message) override;
    void gameEnded(std::int64_t nowMs) override;

    // The file of the game being recorded, empty between games.
    QString currentFile() const;
    // Whether a name is one this recorder gives its files.
    static bool isRecordingName(const QString& name);

private:
    void close();
    void fail(const QString& what);
    void dropOldFiles();

    QString m_folder;
    int m_keep = 0;
    qint64 m_byteBudget = 0;
    // Bytes written into the current file, its header too.
    qint64 m_written = 0;
    // The current game has reached MaxRecordedGameBytes; nothing more goes into its file.
    bool m_full = false;
    std::function<void(const QString&)> m_log;
    std::unique_ptr<QFile> m_file;
    std::int64_t m_startMs = 0;
};

} // namespace krachberg
