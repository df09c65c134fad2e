/*
 * Works out where the program keeps its data, prepares the folders and the INI file at start, and
 * answers questions about settings. The folder functions build on one another and are computed
 * anew at each call, so the site folder, cache and database path follow the selected locale.
 * initFoldersAndSettings() repairs the INI file before QSettings reads it. Service values go
 * through serviceSetting(), which prefers a stored value and otherwise uses a built-in or derived
 * one; the small getters after it only convert the result. The cache flush is the one part here
 * that takes the database lock itself.
 */
#include "ZMVPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>

#include "ZMVDatabase.h"
#include "ZMVLanguage.h"
#include "ZMVUserConfiguration.h"


// ---------------------------------------------------------------- folders

static QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString appDataFolder()
{
    return native(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString userDataFolder() { return native(appDataFolder() + "/Zelvane/PlayerMivo"); }
QString siteDataFolder() { return native(userDataFolder() + "/" + selectedLocale()); }
QString cacheFolder() { return native(siteDataFolder() + "/cache"); }
QString tempFolder() { return native(siteDataFolder() + "/temp"); }
QString databasePath() { return native(siteDataFolder() + "/database.sqlite"); }

QString documentsFolder()
{
    return native(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString videosRootFolder() { return native(documentsFolder() + "/PlayerMivo"); }

QString defaultVideoFolder()
{
    // The selected language is used directly as a row index, so it must be that of a real row of
    // the table.
    return native(videosRootFolder() + "/" + languageTable()[selectedLanguage()].name);
}

QString settingsFilePath() { return native(userDataFolder() + "/PlayerMivo.ini"); }

// ---------------------------------------------------------------- settings file

int defaultInterfaceLanguage(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::French:
        return 0;
    case QLocale::English:
        return 1;
    default:
        // -1 means that the system language decides nothing: initFoldersAndSettings() then stores
        // no interface language, and storedInterfaceLanguage() answers 0 for the missing key.
        return -1;
    }
}

int storedInterfaceLanguage()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    bool ok = false;
    const uint value = settings.value(QStringLiteral("lastInterfaceLang")).toString().trimmed().toUInt(&ok);
    // A missing key, text that is no number, a negative number or anything above 1 reads as 0, so
    // callers get only 0 or 1.
    return (ok && value <= 1) ? int(value) : 0;
}

// Judges one line on its own, without its line ending. Values that run over several lines are
// therefore refused even though the INI format allows them.
bool isReadableSettingsLine(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(line);
    if (utf8.hasError())
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return true;
    // A section line needs exactly one pair of brackets with something between them: "[service]"
    // passes, while "[]" and "[a][b]" do not.
    if (trimmed.startsWith(QLatin1Char('[')))
        return trimmed.endsWith(QLatin1Char(']')) && trimmed.count(QLatin1Char('[')) == 1
               && trimmed.count(QLatin1Char(']')) == 1 && trimmed.size() > 2;

    // key=value, read the way the INI reader reads it: a backslash escapes the
    // next character (a last one joins the next line), quotes may span lines
    // and a semicolon outside quotes starts a comment.
    bool quoted = false;
    // Position of the first equals sign outside quotes, or -1 while none was found. Later ones
    // belong to the value, as in "a=b=c".
    int equals = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            return false;
        if (c == QLatin1Char('\\')) {
            // Steps over the escaped character, so that \" does not toggle the quotes. A backslash
            // at the very end would join the next line, which cannot be judged here.
            if (++i == text.size())
                return false;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char(';')) {
            // What follows is a comment and is not checked. In "a;b=1" the scan stops before the
            // equals sign, so the line is refused for having no key and value.
            break;
        } else if (!quoted && c == QLatin1Char('=') && equals < 0) {
            equals = i;
        }
    }
    // An open quote is refused because the reader would carry it into the following lines. "=5"
    // fails on the position, and " =5" on the blank key.
    return !quoted && equals > 0 && !text.left(equals).trimmed().isEmpty();
}

// Returns true only when unreadable lines were found and the cleaned file replaced the old one.
// False covers a missing file and a failed step as well as a file with nothing to repair, which is
// left byte for byte as it was.
bool repairSettingsFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();

    QByteArray kept;
    bool damaged = false;
    // All three kinds of line ending are brought to "\n" first; "\r\n" must go before the lone
    // '\r', or each Windows line end would give an extra empty line.
    const QList<QByteArray> lines = QByteArray(content).replace("\r\n", "\n").replace('\r', '\n').split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // A UTF-8 byte order mark is dropped from the first line and does not by itself count as
        // damage.
        if (i == 0 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        if (!isReadableSettingsLine(line)) {
            damaged = true;
            continue;
        }
        // Splitting "a=1\n" gives "a=1" and an empty last piece; skipping that piece keeps the
        // file from gaining a blank line.
        if (i + 1 < lines.size() || !line.isEmpty())
            kept += line + '\n';
    }
    if (!damaged)
        return false;

    // The file as it was stays beside it; the readable lines go on.
    const QString aside = path + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = aside;
    // Two repairs within the same second would want the same name, so the second copy gets "-2",
    // the next "-3" and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside + QLatin1Char('-') + QString::number(n);
    // The copy must succeed before anything is rewritten, since the dropped lines survive only
    // there.
    if (!QFile::copy(path, target))
        return false;
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a full disk or
    // a failed write leaves the settings file as it was.
    QSaveFile cleaned(path);
    if (!cleaned.open(QIODevice::WriteOnly) || cleaned.write(kept) != kept.size() || !cleaned.commit())
        return false;
    qWarning("Unreadable lines of %s left out; the file as it was is kept as %s", qPrintable(path),
             qPrintable(target));
    return true;
}

void initFoldersAndSettings()
{
    QDir().mkpath(userDataFolder());
    QDir().mkpath(videosRootFolder());
    // The table has no count; a row with an empty qmFile ends it.
    for (const ZMVLanguage *row = languageTable(); !row->qmFile.isEmpty(); ++row) {
        QDir().mkpath(userDataFolder() + "/" + row->locale + "/cache");
        QDir().mkpath(userDataFolder() + "/" + row->locale + "/temp");
        // mkdir() creates a single level, so it relies on the videos root made above.
        QDir(videosRootFolder()).mkdir(row->name);
    }

    // Must come before the QSettings object below, which would otherwise load the damaged content.
    repairSettingsFile(settingsFilePath());
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // Each default is written only when its key is absent, so values from earlier runs survive.
    if (!settings.contains(QStringLiteral("lastSelectedLang")))
        settings.setValue(QStringLiteral("lastSelectedLang"), 0);
    if (!settings.contains(QStringLiteral("hasToUpdate")))
        settings.setValue(QStringLiteral("hasToUpdate"), 0);
    if (!settings.contains(QStringLiteral("updatePath")))
        settings.setValue(QStringLiteral("updatePath"), QString());
    if (!settings.contains(QStringLiteral("lastInterfaceLang"))) {
        const int language = defaultInterfaceLanguage(QLocale::system());
        if (language >= 0)
            settings.setValue(QStringLiteral("lastInterfaceLang"), language);
    }
    settings.sync();
}

// ---------------------------------------------------------------- video folder

QString videoFolderOf(const QString &userId)
{
    // The fallback follows the selected language, so a user without a stored folder gets another
    // one when the language changes.
    return ZMVUserConfiguration(userId).videoFolder().value_or(defaultVideoFolder());
}

bool setVideoFolderOf(const QString &userId, const QString &path)
{
    // The setting is stored first, and no folder is created when that fails. The result speaks for
    // the setting, not for the creation of the folder.
    if (!ZMVUserConfiguration(userId).setVideoFolder(path))
        return false;
    QDir().mkpath(path);
    return true;
}

QString videoFolder()
{
    return videoFolderOf(ZMVUserConfiguration::current().userId());
}

void setVideoFolder(const QString &path)
{
    setVideoFolderOf(ZMVUserConfiguration::current().userId(), path);
}

// ---------------------------------------------------------------- file names

QString sanitizeFileName(const QString &text)
{
    static const QChar removed[] = {
        QLatin1Char('|'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('?'), QLatin1Char('!'),
        QLatin1Char(':'), QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('*'), QLatin1Char('\''),
        QLatin1Char('"'), QChar(0x0092), QChar(0x0060)
    };
    QString name = text;
    for (const QChar c : removed)
        name.remove(c);
    // Runs after the removals because they can leave double spaces: "A / B" becomes "A  B" and
    // then "A B".
    name.replace(QStringLiteral("  "), QStringLiteral(" "));
    QByteArray latin = name.toLatin1();   // characters above U+00FF become '?'
    // Real question marks were removed above, so those found here stand for characters Latin-1
    // cannot hold: "Ω1" ends up as "1".
    latin.replace('?', QByteArray());
    name = QString::fromLatin1(latin);
    // "." and ".." would name the folder itself or its parent.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    // Can be empty, for instance for a title written wholly outside Latin-1, so callers need a
    // name of their own for that case.
    return name;
}

// ---------------------------------------------------------------- image cache

void flushCacheIfDue(bool online)
{
    if (!online)
        return;
    // Held from reading the last flush time until the new one is stored, so two threads taking
    // this lock cannot both find the same flush due.
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return;
    QSqlQuery query = databaseQuery();
    if (!execChecked(query, QStringLiteral("SELECT last_flush FROM `player_config`"), "reading the last cache flush")
        || !query.next())
        return;
    const qint64 lastFlush = query.value(0).toLongLong();
    // Ends the SELECT so that its statement is no longer active when the UPDATE runs.
    query.finish();

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 elapsed = now - lastFlush;
    // From 1 to 604800 seconds, seven days, after the stored time the cache is kept; at 604801 it
    // is flushed.
    if (elapsed != 0 && elapsed <= 604800)
        return;

    QSqlQuery update = databaseQuery();
    update.prepare(QStringLiteral("UPDATE `player_config` SET last_flush = :now"));
    update.bindValue(QStringLiteral(":now"), qint32(now));
    execChecked(update, "storing the cache flush time");
    // Deleting files can be slow and needs no database, so other threads get the lock back first.
    // The time is already stored by then, so a file that cannot be removed waits for a later
    // flush.
    locker.unlock();

    // Takes hidden files too but no folders, so subfolders of the cache and their content stay.
    const QFileInfoList entries = QDir(cacheFolder()).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.exists() && entry.isFile() && !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
    }
}

// ---------------------------------------------------------------- service settings

namespace {

QStringList defaultRefusedEmailDomains()
{
    // Throwaway-address services; "mivo.example" is the store's own mail domain.
    return {
        QStringLiteral("mivo.example"),           QStringLiteral("throwaway-mail.example"),
        QStringLiteral("yopbox.example"),         QStringLiteral("tempinbox.example"),
        QStringLiteral("minute-mail.example"),    QStringLiteral("trashbox.example"),
        QStringLiteral("jetable-mail.example"),   QStringLiteral("nomail.example"),
        QStringLiteral("spamhole.example"),       QStringLiteral("burnermail.example"),
        QStringLiteral("fakeinbox.example"),      QStringLiteral("mailcatch.example"),
        QStringLiteral("dropmail.example"),       QStringLiteral("quickmail.example"),
        QStringLiteral("onetime-box.example"),    QStringLiteral("guerrilla-post.example"),
        QStringLiteral("disposable.example"),     QStringLiteral("shortlived.example"),
        QStringLiteral("vanishmail.example"),     QStringLiteral("mailnull.example"),
        QStringLiteral("tmpmail.example"),        QStringLiteral("instantbox.example"),
        QStringLiteral("oneshot-mail.example"),   QStringLiteral("nobody-reads.example"),
        QStringLiteral("spamfree-box.example"),   QStringLiteral("mailtrap.example"),
        QStringLiteral("devnull-mail.example"),
    };
}

// Built-in value for a service key. An invalid QVariant means there is none, either because the
// name is unknown or because serviceSetting() derives it.
QVariant serviceDefault(const QString &name)
{
    static const QString local = QStringLiteral("http://127.0.0.1:8780");
    if (name == QLatin1String("url") || name == QLatin1String("siteFr") || name == QLatin1String("siteEn"))
        return local;
    if (name == QLatin1String("apiKey"))
        return QStringLiteral("9b07c3fa26d1e8b4f05a7c39d6e21b8f");
    if (name == QLatin1String("socialFirst"))
        return QString(local + "/social/first");
    if (name == QLatin1String("socialSecond"))
        return QString(local + "/social/second");
    // The probe defaults to the web service's own host and port.
    if (name == QLatin1String("probeHost") || name == QLatin1String("probePort"))
        return QVariant();
    if (name == QLatin1String("shareUrl"))
        return QString(local + "/share");
    if (name == QLatin1String("supportPhone"))
        return QStringLiteral("01 23 45 67 89");
    if (name == QLatin1String("publisherKey"))
        return QString();
    if (name == QLatin1String("refusedEmailDomains"))
        return defaultRefusedEmailDomains();
    if (name == QLatin1String("requestTimeout"))
        return 60.0;
    return QVariant();
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

// Looks up one key of the "service" group. A stored value wins over the default; numbers that do
// not parse or lie out of range give way to it again.
QVariant serviceSetting(const QString &name)
{
    QVariant fallback = serviceDefault(name);
    if (name == QLatin1String("probeHost") || name == QLatin1String("probePort")) {
        // Host and port of the service address: 443 for https, 80 for http
        // when the address names no port.
        const QUrl url(serviceSetting(QStringLiteral("url")).toString().trimmed());
        if (name == QLatin1String("probeHost"))
            fallback = url.host();
        else
            fallback = url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    }
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("service"));
    if (!settings.contains(name))
        return fallback;
    const QVariant value = settings.value(name);
    if (name == QLatin1String("probePort")) {
        bool ok = false;
        const int port = value.toString().trimmed().toInt(&ok);
        // "0", "70000" and "abc" all lead back to the port derived from the service address.
        return (ok && port > 0 && port <= 65535) ? QVariant(port) : fallback;
    }
    // A stored list replaces the built-in domains and is not added to them.
    if (name == QLatin1String("refusedEmailDomains"))
        return value.toStringList();
    if (name == QLatin1String("requestTimeout")) {
        bool ok = false;
        const double seconds = value.toString().trimmed().toDouble(&ok);
        // Seconds, fractions allowed, above 0 and up to one day (86400). The upper bound also
        // keeps the milliseconds of requestTimeoutMs() within an int: 86,400,000 at most.
        return (ok && seconds > 0 && seconds <= 24 * 3600) ? QVariant(seconds) : fallback;
    }
    return value.toString();
}

QString serviceUrl()
{
    return withoutTrailingSlash(serviceSetting(QStringLiteral("url")).toString());
}

QString apiKey()
{
    return serviceSetting(QStringLiteral("apiKey")).toString();
}

QString storeSiteUrl(int languageIndex)
{
    // Index 1 selects the English site; any other index gets the French one.
    return withoutTrailingSlash(
        serviceSetting(languageIndex == 1 ? QStringLiteral("siteEn") : QStringLiteral("siteFr")).toString());
}

int probePort()
{
    return serviceSetting(QStringLiteral("probePort")).toInt();
}

int requestTimeoutMs()
{
    // 60 seconds give 60000. A tiny value such as 0.0001 would round to 0, so the result is held
    // at 1 ms or more.
    return qMax(1, qRound(serviceSetting(QStringLiteral("requestTimeout")).toDouble() * 1000));
}

QString publisherKey()
{
    return serviceSetting(QStringLiteral("publisherKey")).toString().trimmed();
}

QStringList refusedEmailDomains()
{
    return serviceSetting(QStringLiteral("refusedEmailDomains")).toStringList();
}
