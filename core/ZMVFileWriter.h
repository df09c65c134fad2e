#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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
        // Why the file refused bytes: the system's error number (0 while it
        // takes them all).
        int failure() const;
        // Whether more than `limit` bytes wait for the disk: the caller then
        // stops handing pieces over until the resume callback runs.
        bool backlogged();

    private:
        friend class ZMVFileWriter;
        // Buffers the writer is done with, kept for the next pieces: memory
        // the process already has is filled again instead of fresh pages.
        std::mutex m_spareMutex;
        std::vector<QByteArray> m_spares;
        int m_fd = -1;
        qint64 m_limit = 0;
        std::function<void()> m_resume;
        std::atomic<qint64> m_pending{0};
        std::atomic<int> m_errno{0};
        std::atomic<bool> m_waiting{false};
    };

    // Opens (and empties) the file for writing; null with the system's error
    // number in `error` when it cannot be opened. `resume` runs once the bytes
    // waiting for the disk fell back under `limit` after backlogged() said so.
    static std::shared_ptr<File> open(const QString &fileName, qint64 limit, std::function<void()> resume, int *error);
    // Hands a piece over; nothing is written after a failure. A piece
    // handed over as the only reference to its bytes becomes a spare buffer
    // once written.
    static void write(const std::shared_ptr<File> &file, QByteArray piece);
    // An empty buffer that holds `capacity` bytes without growing: a spare
    // one when there is one.
    static QByteArray spareBuffer(const std::shared_ptr<File> &file, qint64 capacity);
    // Closes the file once every piece is written, then runs `done` with the
    // failure (0 when none).
    static void close(const std::shared_ptr<File> &file, std::function<void(int)> done);

    // Makes a folder and the missing folders above it; 0, or the system's
    // error number of the step that failed (ENOTDIR when a file stands where
    // one of the folders should be).
    static int makeFolder(const QString &path);
};
