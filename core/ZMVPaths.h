#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class QLocale;

// Folder layout; every path uses the platform's native separators.
QString appDataFolder();
QString userDataFolder();
QString siteDataFolder();
QString cacheFolder();
QString tempFolder();
QString databasePath();
QString documentsFolder();
QString videosRootFolder();
QString defaultVideoFolder();
QString settingsFilePath();

// Creates the folders, repairs a damaged settings file and writes the missing
// settings keys with their defaults.
void initFoldersAndSettings();
// A settings line the INI reader takes as it is: blank, a comment, a section
// header or "key=value" in valid UTF-8 without control characters, open
// quotes or a line continuation (either would swallow the lines after it).
bool isReadableSettingsLine(const QByteArray &line);
// When the settings file has lines that are not readable, copies it beside
// itself as "<name>.damaged-<yyyyMMdd-hhmmss>" and keeps only its readable
// lines, so that every readable key stays; true when it did.
bool repairSettingsFile(const QString &path);
// The "lastInterfaceLang" default for a system locale: 0 French, 1 English,
// -1 for any other language (the key is then left out).
int defaultInterfaceLanguage(const QLocale &locale);
// "lastInterfaceLang" of the settings file; absent, not a number or not a row
// of the language table reads as 0.
int storedInterfaceLanguage();

// The signed-in user's video folder (falls back to defaultVideoFolder()).
QString videoFolder();
void setVideoFolder(const QString &path);
// The same for a given user id (encoded form); setVideoFolderOf is false when
// the user has no configuration row or the update failed.
QString videoFolderOf(const QString &userId);
bool setVideoFolderOf(const QString &userId, const QString &path);

// Turns a course, video or user name into a name the file system accepts
// ("." and ".." become empty: a name never points at a folder above).
QString sanitizeFileName(const QString &text);

// Empties the image cache once a week (only when online).
void flushCacheIfDue(bool online);

// Settings of the group "service" of the settings file, with compiled-in defaults:
// "url", "apiKey", "siteFr", "siteEn", "socialFirst", "socialSecond", "probeHost",
// "probePort", "shareUrl", "supportPhone", "publisherKey", "refusedEmailDomains",
// "requestTimeout".
QVariant serviceSetting(const QString &name);
QString serviceUrl();          // scheme, host and port of the web service
QString apiKey();
QString storeSiteUrl(int languageIndex);
int probePort();
// How long a request or download may go without receiving anything before it
// fails as a network error ("requestTimeout", seconds, default 60).
int requestTimeoutMs();
QString publisherKey();        // Ed25519 public key of the publisher, hex
QStringList refusedEmailDomains();
