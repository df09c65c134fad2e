/*
 * Fills a test database, moves its content from the log into the file, and then rewrites the file
 * in a damaged form. The calls belong in that order: rows still in the write-ahead log would
 * escape damage done to the file alone. The first two work on the calling thread's connection
 * under the database mutex, while the last touches only the file at the given path.
 */
#include "DamagedDatabase.h"

#include <QFile>
#include <QList>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

#include "ZMVDatabase.h"

namespace DamagedDatabase {

void fillWithRows(int count)
{
    QMutexLocker locker(&databaseMutex());
    QSqlDatabase db = threadDatabase();
    db.transaction();
    QSqlQuery insert = databaseQuery();
    insert.prepare(QStringLiteral("INSERT INTO tops (name, json) VALUES (?, ?)"));
    for (int i = 0; i < count; ++i) {
        insert.addBindValue(QStringLiteral("top %1").arg(i));
        insert.addBindValue(QString(300 + i % 50, QChar('a' + i % 26)));
        insert.exec();
    }
    db.commit();
}

void settleInFile()
{
    QMutexLocker locker(&databaseMutex());
    databaseQuery().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    databaseQuery().exec(QStringLiteral("PRAGMA shrink_memory"));
}

QByteArray damageFile(const QString &path, const QString &damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return QByteArray();
    QByteArray content = file.readAll();
    const int pageSize = 4096;
    // A fixed seed gives the same garbage on each run, so a failing test can be repeated.
    QRandomGenerator random(42);
    if (damage == QLatin1String("random")) {
        for (char &c : content)
            c = char(random.bounded(256));
    } else if (damage == QLatin1String("truncated")) {
        content.truncate(content.size() / 2);
    } else if (damage == QLatin1String("tail")) {
        const qsizetype pages = content.size() / pageSize;
        for (qsizetype i = (pages - pages / 4) * pageSize; i < content.size(); ++i)
            content[i] = char(random.bounded(256));
        // Byte 27 is the low byte of SQLite's change counter; a new value tells a connection that
        // its cached pages are stale.
        content[27] = char(content[27] + 1);
    } else if (damage == QLatin1String("overwritten")) {
        // The header page as it was (with the change counter moved on), every
        // other page garbage.
        for (qsizetype i = pageSize; i < content.size(); ++i)
            content[i] = char(random.bounded(256));
        content[27] = char(content[27] + 1);
    } else {
        // Every page after the first in another place, and the change counter
        // moved on, as a writer that went wrong would leave it.
        const int pages = int(content.size() / pageSize);
        QList<QByteArray> moved;
        for (int page = 1; page < pages; ++page)
            moved.append(content.mid(page * pageSize, pageSize));
        // With 7 pages in the file, pages 2 to 7 become 7 6 5 4 3 2 and then 5 4 3 2 7 6, so none
        // of them is at its old place.
        std::reverse(moved.begin(), moved.end());
        std::rotate(moved.begin(), moved.begin() + moved.size() / 3, moved.end());
        for (int page = 1; page < pages; ++page)
            content.replace(page * pageSize, pageSize, moved.at(page - 1));
        content[27] = char(content[27] + 1);
    }
    // readAll() left the position at the end, so it is moved back to 0 before writing; emptying
    // the file first drops the old tail when the new content is shorter.
    file.resize(0);
    file.seek(0);
    file.write(content);
    file.close();
    return content;
}

} // namespace DamagedDatabase
