#pragma once
#include <QString>

// Protected, reversible form of a kept password (sign-in, remembered, proxy).
// The key lives in a per-user key file outside the database. A value that
// cannot be opened reads as an empty password; nothing falls back to clear text.
QString protectSecret(const QString &secret);
QString unprotectSecret(const QString &stored);

// The key file: created with mode 0600 on the first protectSecret; refused
// (nothing is protected or opened) when group or others may read it.
QString secretKeyFilePath();
