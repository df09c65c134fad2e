#pragma once
#include <QString>
#include <QThread>
#include <atomic>

class ZMVPurchase;
class ZMVVideoFile;

// Walks a folder tree for course files (".zel") of the signed-in user's
// library and records each one through the purchase manager, copied into the
// video folder or linked where it lies. Runs on its own thread with its own
// database connection.
class ZMVVideoImporterThread : public QThread
{
    Q_OBJECT
public:
    explicit ZMVVideoImporterThread(QObject *parent = nullptr);

    // Set by the GUI thread, read by the walk after each entry.
    std::atomic<bool> cancelRequested{false};
    // Both set before start().
    QString rootPath;
    bool copyToVideoFolder = true;

    // The course id and file id that a course file's path names: the numbers
    // before " - " at the start of its folder's name and of its own name.
    static bool identify(const QString &path, quint32 *courseId, quint32 *fileId);

signals:
    void newVideoImported();

protected:
    void run() override;

private:
    void handleCandidate(const QString &path);
};
