// Placeholder implementation: replaced by the foundation work.
#include "ZMVPaths.h"
#include <QDir>
#include <QStandardPaths>
#include "ZMVLanguage.h"

QString appDataFolder() { return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)); }
QString userDataFolder() { return appDataFolder() + "/Zelvane/PlayerMivo"; }
QString siteDataFolder() { return userDataFolder() + "/" + selectedLocale(); }
QString cacheFolder() { return siteDataFolder() + "/cache"; }
QString tempFolder() { return siteDataFolder() + "/temp"; }
QString databasePath() { return siteDataFolder() + "/database.sqlite"; }
QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
QString videosRootFolder() { return documentsFolder() + "/PlayerMivo"; }
QString defaultVideoFolder() { return videosRootFolder() + "/" + languageTable()[selectedLanguage()].name; }
QString settingsFilePath() { return userDataFolder() + "/PlayerMivo.ini"; }
void initFoldersAndSettings() {}
QString videoFolder() { return defaultVideoFolder(); }
void setVideoFolder(const QString &) {}
QString sanitizeFileName(const QString &text) { return text; }
void flushCacheIfDue(bool) {}
QVariant serviceSetting(const QString &) { return QVariant(); }
QString serviceUrl() { return QStringLiteral("http://127.0.0.1:8780"); }
QString apiKey() { return QStringLiteral("9b07c3fa26d1e8b4f05a7c39d6e21b8f"); }
QString storeSiteUrl(int) { return serviceUrl(); }
int probePort() { return 53; }
QString publisherKey() { return QString(); }
QStringList refusedEmailDomains() { return {}; }
