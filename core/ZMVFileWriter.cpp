/*
 * Queues file writes and closes as jobs for one background thread, while opening a file and making
 * folders happen on the caller's thread. Each job shares ownership of its File, so the caller may
 * let go of it right after close(). The first error stays in the File's atomic error number, which
 * stops later pieces and reaches the close callback. Callbacks return through the application
 * object's event loop.
 */
#include "ZMVFileWriter.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one thread that writes; it handles its jobs in the order they came.
class WriterThread
{
public:
    static WriterThread &instance()
    {
        // The thread starts with the first job posted and is joined when the process destroys its
        // statics.
        static WriterThread writer;
        return writer;
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
    }

private:
    WriterThread() : m_thread([this] { run(); }) {}
    // Jobs already queued still run: run() returns only when it is stopping and the queue is
    // empty.
    ~WriterThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                // The wait ended with no job, so the thread is stopping.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs outside the lock, so post() never waits for the disk.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;   // last: starts once the rest exists
};

// Without an application object the call is dropped.
void onGuiThread(std::function<void()> call)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

} // namespace

ZMVFileWriter::File::~File()
{
    // Closes only a file whose close() job never ran, as that job sets m_fd to -1.
    if (m_fd >= 0)
        ::close(m_fd);
}

int ZMVFileWriter::File::failure() const { return m_errno.load(); }

bool ZMVFileWriter::File::backlogged()
{
    if (m_pending.load() <= m_limit)
        return false;
    // The flag goes up before the count is read again. With a limit of 16 MB, the writer may drop
    // from 17 to 15 MB just before the flag is set and send no resume; the second look catches
    // that. Whichever side clears the flag with exchange() acts on it, so when the writer was
    // first this returns true and the resume is on its way.
    m_waiting.store(true);
    // The writer may have caught up meanwhile without seeing the flag.
    if (m_pending.load() <= m_limit && m_waiting.exchange(false))
        return false;
    return true;
}

std::shared_ptr<ZMVFileWriter::File> ZMVFileWriter::open(const QString &fileName, qint64 limit,
                                                         std::function<void()> resume, int *error)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    auto file = std::make_shared<File>();
    file->m_fd = fd;
    file->m_limit = limit;
    file->m_resume = std::move(resume);
    return file;
}

namespace {
// Spare buffers kept per file: enough to go round while the disk keeps up.
const size_t kSpares = 4;
} // namespace

QByteArray ZMVFileWriter::spareBuffer(const std::shared_ptr<File> &file, qint64 capacity)
{
    if (file) {
        std::lock_guard<std::mutex> lock(file->m_spareMutex);
        // Spares that are too small are freed on the way to one that fits.
        while (!file->m_spares.empty()) {
            QByteArray spare = std::move(file->m_spares.back());
            file->m_spares.pop_back();
            if (spare.capacity() >= capacity)
                return spare;
        }
    }
    QByteArray buffer;
    buffer.reserve(capacity);
    return buffer;
}

void ZMVFileWriter::write(const std::shared_ptr<File> &file, QByteArray piece)
{
    if (!file || piece.isEmpty() || file->m_errno.load())
        return;
    // Counted before the job is posted; otherwise the writer could subtract first and take the
    // count below zero.
    file->m_pending += piece.size();
    WriterThread::instance().post([file, piece = std::move(piece)]() mutable {
        const char *data = piece.constData();
        qint64 left = piece.size();
        while (left > 0 && !file->m_errno.load()) {
            // The system may take only part: if 600 of 1000 bytes go out, the loop goes on with
            // the remaining 400.
            const ssize_t written = ::write(file->m_fd, data, size_t(left));
            if (written < 0) {
                // An interrupted call is tried again; another error is stored and ends the loop.
                if (errno != EINTR)
                    file->m_errno.store(errno);
                continue;
            }
            data += written;
            left -= written;
        }
        // The full size is subtracted even after a failure, so the backlog still drains and a
        // paused reader is resumed.
        const qint64 pending = (file->m_pending -= piece.size());
        // Nobody else holds these bytes: the buffer goes round again.
        if (piece.isDetached()) {
            piece.resize(0);
            std::lock_guard<std::mutex> lock(file->m_spareMutex);
            if (file->m_spares.size() < kSpares)
                file->m_spares.push_back(std::move(piece));
        }
        if (pending <= file->m_limit && file->m_waiting.exchange(false) && file->m_resume)
            onGuiThread(file->m_resume);
    });
}

void ZMVFileWriter::close(const std::shared_ptr<File> &file, std::function<void(int)> done)
{
    if (!file)
        return;
    WriterThread::instance().post([file, done = std::move(done)] {
        const int fd = file->m_fd;
        // Cleared first, so that ~File() does not close a number the system may have given to
        // another file.
        file->m_fd = -1;
        // Closing can fail as well; an earlier write error is kept over it.
        if (fd >= 0 && ::close(fd) != 0 && !file->m_errno.load())
            file->m_errno.store(errno);
        if (done) {
            const int failure = file->failure();
            onGuiThread([done, failure] { done(failure); });
        }
    });
}

int ZMVFileWriter::makeFolder(const QString &path)
{
    // From the top down: the first folder that cannot be made tells why.
    const QByteArray full = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    // For "/a/b" the steps are "/a" (end 2) and "/a/b" (end 4); starting at 1 skips the leading
    // slash.
    for (qsizetype end = 1; end <= full.size(); ++end) {
        if (end < full.size() && full.at(end) != '/')
            continue;
        const QByteArray folder = full.left(end);
        struct stat info;
        if (::stat(folder.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return ENOTDIR;
            continue;
        }
        if (errno != ENOENT)
            return errno;
        if (::mkdir(folder.constData(), 0777) == 0)
            continue;
        // Saved at once, because the stat() below may overwrite errno.
        const int code = errno;
        // Made meanwhile by someone else: fine when it is a folder.
        if (code == EEXIST && ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // Something other than a folder holds the name, reported as in the check above.
        return code == EEXIST ? ENOTDIR : code;
    }
    return 0;
}
