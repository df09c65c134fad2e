// Placeholder implementation: replaced by the foundation work.
#include "ZMVSecrets.h"
QString protectSecret(const QString &) { return QString(); }
QString unprotectSecret(const QString &) { return QString(); }
