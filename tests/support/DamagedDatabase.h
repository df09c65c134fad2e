#pragma once
#include <QByteArray>
#include <QString>

// Database files damaged the way disks and copies damage them.
namespace DamagedDatabase {

// Inserts rows enough for many pages into the open database (table "tops").
void fillWithRows(int count);
// Copies the write-ahead log into the file and empties the connection's page
// cache, so that the next statements read the file itself.
void settleInFile();
// Damages the file at path: "random" (every byte), "truncated" (its second
// half gone), "scrambled" (its pages after the first in another order),
// "overwritten" (its pages after the first replaced by garbage) or "tail"
// (its last quarter of pages replaced by garbage, the rest readable).
// Returns the new content, empty when the file could not be opened.
QByteArray damageFile(const QString &path, const QString &damage);

} // namespace DamagedDatabase
