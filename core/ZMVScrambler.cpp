// Placeholder implementation: replaced by the foundation work.
#include "ZMVScrambler.h"
QString scrambleText(const QString &text) { return text; }
QString unscrambleText(const QString &encoded) { return encoded; }
