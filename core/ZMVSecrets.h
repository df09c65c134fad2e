#pragma once
#include <QString>
#include <QVariant>

// Protected, reversible form of a kept password (sign-in, remembered, proxy).
// The key lives in a per-user key file outside the database. A value that
// cannot be opened reads as an empty password; nothing falls back to clear text.
QString protectSecret(const QString &secret);
QString unprotectSecret(const QString &stored);

// The value to store for a kept password: its protected form ("" for an empty
// password), or a null variant when the key file cannot be used. Statements
// write it as COALESCE(:value, column), so a failed protection keeps what was
// stored instead of writing "" over it.
QVariant protectForStorage(const QString &secret);

// True once per process, the first time it is asked after a key file was
// found unusable: the user is then told that remembered passwords are
// unavailable.
bool takeSecretsUnavailableNotice();

// The key file: created with mode 0600 on the first protectSecret; a file of
// the user's own that group or others may read is tightened to 0600; one of
// another owner or of the wrong size is refused (nothing is protected or
// opened).
QString secretKeyFilePath();
