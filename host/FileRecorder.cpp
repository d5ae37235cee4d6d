#include "host/FileRecorder.h"

#include "protocol/Recording.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace krachberg {

namespace {

// So many games starting within one second of the clock get a name each; a further one is not
// recorded.
constexpr int MaxNamesPerSecond = 100;

const QRegularExpression& recordingName()
{
    static const QRegularExpression name(QStringLiteral("^game-\\d{8}-\\d{6}(-\\d+)?\\.krb$"));
    return name;
}

} // namespace

TFileRecorder::TFileRecorder(QString folder, int keep, std::function<void(const QString&)> log)
    : m_folder(std::move(folder)), m_keep(keep), m_log(std::move(log))
{
}

TFileRecorder::~TFileRecorder() = default;

QString TFileRecorder::prepare()
{
    // `mkpath` also succeeds for a folder that exists already, so whether it can be written to is
    // asked separately.
    if (QDir().mkpath(m_folder) && QFileInfo(m_folder).isDir() && QFileInfo(m_folder).isWritable())
        return {};
    return QStringLiteral("cannot write into the folder %1").arg(m_folder);
}

bool TFileRecorder::isRecordingName(const QString& name)
{
    return recordingName().match(name).hasMatch();
}

QString TFileRecorder::currentFile() const
{
    return m_file ? m_file->fileName() : QString();
}

void TFileRecorder::gameStarted(std::int64_t nowMs)
{
    close();
    if (const QString unwritable = prepare(); !unwritable.isEmpty()) {
        fail(unwritable);
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir folder(m_folder);
    for (int k = 1; k <= MaxNamesPerSecond && !m_file; ++k) {
        const QString name = QStringLiteral("game-%1%2.krb").arg(stamp, k == 1 ? QString() : QStringLiteral("-%1").arg(k));
        auto file = std::make_unique<QFile>(folder.filePath(name));
        // NewOnly never opens a file that is there already, not even one made meanwhile.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_file = std::move(file);
    }
    if (!m_file) {
        fail(QStringLiteral("no free file name in %1").arg(m_folder));
        return;
    }
    m_startMs = nowMs;
    m_full = false;
    const QByteArray header = recordingHeader();
    m_written = header.size();
    if (m_file->write(header) != header.size() || !m_file->flush()) {
        fail(m_file->errorString());
        return;
    }
    if (m_log)
        m_log(QStringLiteral("recording to %1").arg(m_file->fileName()));
    dropOldFiles();
}

void TFileRecorder::sentToAll(std::int64_t nowMs, QByteArrayView message)
{
    if (!m_file || m_full || !isRecordableMessage(message))
        return;
    const std::int64_t since = std::clamp<std::int64_t>(nowMs - m_startMs, 0, MaxRecordedTimeMs);
    const QByteArray entry = recordEntry(static_cast<std::uint32_t>(since), message);
    if (m_written + entry.size() > MaxRecordedGameBytes) {
        // The file stays a whole recording of the game up to here.
        m_full = true;
        if (m_log)
            m_log(QStringLiteral("recording full at %1 bytes, the rest of this game is not kept (%2)")
                      .arg(m_written)
                      .arg(m_file->fileName()));
        return;
    }
    if (m_file->write(entry) != entry.size() || !m_file->flush()) {
        fail(m_file->errorString());
        return;
    }
    m_written += entry.size();
}

void TFileRecorder::gameEnded(std::int64_t)
{
    close();
}

void TFileRecorder::close()
{
    m_file.reset();
}

// A recording that cannot go on is given up for this game; the game itself goes on.
void TFileRecorder::fail(const QString& what)
{
    // The name has to be read before close(), after which currentFile() is empty.
    const QString file = currentFile();
    close();
    if (m_log)
        m_log(QStringLiteral("recording failed%1: %2").arg(file.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(file), what));
}

// Names sort by time; the newest m_keep stay, the file being written among them, as far as
// they fit the byte budget beside it.
void TFileRecorder::dropOldFiles()
{
    if (m_keep <= 0 && m_byteBudget <= 0)
        return;
    QStringList names;
    for (const QString& name : QDir(m_folder).entryList(QDir::Files))
        if (isRecordingName(name))
            names << name;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // "game-...-HHMMSS.krb" before "game-...-HHMMSS-2.krb" before "-10".
        const auto key = [](const QString& n) {
            const QString base = n.left(20);
            const qsizetype dash = n.indexOf(QLatin1Char('-'), 20);
            const int count = dash < 0 ? 1 : n.mid(dash + 1, n.size() - dash - 5).toInt();
            return std::make_pair(base, count);
        };
        return key(a) < key(b);
    });
    QDir folder(m_folder);
    const QString current = QFileInfo(currentFile()).fileName();
    qsizetype kept = current.isEmpty() ? 0 : 1;
    qint64 bytes = current.isEmpty() ? 0 : MaxRecordedGameBytes;
    for (qsizetype k = names.size() - 1; k >= 0; --k) {
        if (names[k] == current)
            continue;
        const qint64 size = QFileInfo(folder.filePath(names[k])).size();
        const bool fits = (m_keep <= 0 || kept < m_keep) && (m_byteBudget <= 0 || bytes + size <= m_byteBudget);
        if (fits) {
            ++kept;
            bytes += size;
            continue;
        }
        folder.remove(names[k]);
        // Once one does not fit, no older one is kept either: the folder holds the newest.
        for (qsizetype older = k - 1; older >= 0; --older)
            if (names[older] != current)
                folder.remove(names[older]);
        return;
    }
}

} // namespace krachberg
