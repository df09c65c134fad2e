#pragma once
#include <QString>

// Reversible two-letters-per-character encoding of the web-service user id.
QString scrambleText(const QString &text);
QString unscrambleText(const QString &encoded);
