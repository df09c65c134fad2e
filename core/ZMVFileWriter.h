#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// Writes downloaded pieces into files on a thread of its own, so that a disk
// that is slow to take them (or busy freeing memory for them) never holds up
// the GUI thread. One writer thread serves every download; the pieces of one
// file are written in the order they were given. The calls are made on the
// GUI thread; the callbacks run there too.
class ZMVFileWriter
{
public:
    // One file being written.
    class File
    {
    public:
        ~File();
        // Why the file refused bytes ("" while it takes them all).
        QString failure() const;
        // Whether more than `limit` bytes wait for the disk: the caller then
        // stops handing pieces over until the resume callback runs.
        bool backlogged();

    private:
        friend class ZMVFileWriter;
        int m_fd = -1;
        qint64 m_limit = 0;
        std::function<void()> m_resume;
        std::atomic<qint64> m_pending{0};
        std::atomic<int> m_errno{0};
        std::atomic<bool> m_waiting{false};
    };

    // Opens (and empties) the file for writing; null with the reason in
    // `error` when it cannot be opened. `resume` runs once the bytes waiting
    // for the disk fell back under `limit` after backlogged() said so.
    static std::shared_ptr<File> open(const QString &fileName, qint64 limit, std::function<void()> resume,
                                      QString *error);
    // Hands a piece over; nothing is written after a failure.
    static void write(const std::shared_ptr<File> &file, const QByteArray &piece);
    // Closes the file once every piece is written, then runs `done` with the
    // failure ("" when none).
    static void close(const std::shared_ptr<File> &file, std::function<void(const QString &)> done);
};
