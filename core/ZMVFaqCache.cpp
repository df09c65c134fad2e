/*
 * Swaps the whole `faq` table for a new list, and reads the kept list back for display. Both calls
 * hold the database mutex from before the open check to their end. With no open database replace()
 * answers false and entries() an empty list.
 */
#include "ZMVFaqCache.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariantMap>

#include "ZMVDatabase.h"
#include "ZMVScopedTransaction.h"

bool ZMVFaqCache::replace(const QVariantList &entries)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    ZMVScopedTransaction transaction(threadDatabase(), "replacing the questions and answers");
    QSqlQuery query = databaseQuery();
    if (!execChecked(query, QStringLiteral("DELETE FROM `faq`"), "emptying the questions and answers"))
        return false;
    // Prepared once; the loop only binds new values and runs it again.
    query.prepare(QStringLiteral("INSERT INTO `faq` (`id`, `question`, `answer`) VALUES (:id, :question, :answer)"));
    for (const QVariant &item : entries) {
        const QVariantMap entry = item.toMap();
        const QString answer = entry.value(QStringLiteral("answer")).toString();
        // A missing "answer" key reads as an empty string too, so that entry is left out.
        if (answer.isEmpty())
            continue;
        // An id that is missing or not a number becomes 0.
        query.bindValue(QStringLiteral(":id"), entry.value(QStringLiteral("id")).toUInt());
        query.bindValue(QStringLiteral(":question"), entry.value(QStringLiteral("question")).toString());
        query.bindValue(QStringLiteral(":answer"), answer);
        if (!execChecked(query, "keeping a question and its answer"))
            return false;
    }
    // Without a transaction each statement was kept as it ran.
    return !transaction.isActive() || transaction.commit();
}

QList<QPair<QString, QString>> ZMVFaqCache::entries()
{
    QList<QPair<QString, QString>> rows;
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return rows;
    QSqlQuery query = databaseQuery();
    // A failed read gives the same empty list as an empty table.
    if (execChecked(query, QStringLiteral("SELECT `answer`, `question` FROM `faq` ORDER BY rowid"),
                    "reading the questions and answers")) {
        // Column 0 is the answer and column 1 the question, so the pair is filled the other way
        // round.
        while (query.next())
            rows.append(qMakePair(query.value(1).toString(), query.value(0).toString()));
    }
    return rows;
}
