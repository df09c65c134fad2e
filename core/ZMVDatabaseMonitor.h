#pragma once
#include <QObject>
#include <QString>

// Notices a database that becomes unreadable while the program runs. SQLite
// reports every failed statement to its error log; a report of a damaged file
// (from any thread) leads to an integrity check of the open database on the
// GUI thread, and a failed check is announced once per opened database. The
// statements themselves fail and change nothing; the next start sets the file
// aside and rebuilds the library (openDatabase()).
class ZMVDatabaseMonitor : public QObject
{
    Q_OBJECT
public:
    // Created on the GUI thread by the first openDatabase(); never destroyed.
    static ZMVDatabaseMonitor *instance();
    // Hooks SQLite's error log. SQLite accepts it only before its first use in
    // the process: false when that is too late (nothing is noticed then).
    static bool install();
    // SQLite's primary result codes of a damaged file (corrupt, not a database).
    static bool isDamageCode(int primaryCode);
    // Any thread: a statement ended with this SQLite result code.
    static void report(int resultCode);

    // The file now open; it is checked and announced afresh.
    void watch(const QString &path);
    bool hasAnnounced() const { return m_announced; }

signals:
    // The open database failed its integrity check (GUI thread, once per file).
    void damaged(const QString &path);

public slots:
    // Checks the open database now and announces it when it is damaged.
    void verify();

private:
    explicit ZMVDatabaseMonitor(QObject *parent = nullptr);

    QString m_path;
    bool m_announced = false;
};
