#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

// Statements of the tests on the program's open database, with positional
// values bound, under the process-wide database lock.
namespace TestDatabase {

// Runs one statement; false (and a warning naming it) when it fails.
bool exec(const QString &sql, const QVariantList &values = {});
// The first column of the first row, or an invalid value.
QVariant scalar(const QString &sql, const QVariantList &values = {});

} // namespace TestDatabase
