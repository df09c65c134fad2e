// Placeholder implementation: replaced by the web-service client work.
#include "ZMVJsonParser.h"
void ZMVJsonParser::parse(const QString &) { m_result.clear(); }
QVariant ZMVJsonParser::value(int, ...) const { return QVariant(); }
QVariant ZMVJsonParser::value(const QString &key) const { return m_result.value(key); }
bool ZMVJsonParser::contains(int, ...) const { return false; }
QVariant ZMVJsonParser::valueAt(const QStringList &) const { return QVariant(); }
bool ZMVJsonParser::containsPath(const QStringList &) const { return false; }
