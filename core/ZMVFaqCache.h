#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

// The help page's questions and answers as the store last sent them (`faq`
// rows), shown while the store cannot be reached. Each call takes the
// process-wide database lock.
class ZMVFaqCache
{
public:
    // Replaces the kept list by the store's entries (maps with "id",
    // "question" and "answer"; an entry without an answer is left out), as a
    // whole or not at all. True when the new list is kept.
    static bool replace(const QVariantList &entries);
    // The kept entries (question, answer) in the order the store sent them.
    static QList<QPair<QString, QString>> entries();
};
