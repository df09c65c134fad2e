#include "ZMVPurchaseVideoManager.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const int kUpdateInterval = 30000;
// Replies shorter than this carry only the credits.
const int kLongReplyLength = 150;
// Rows read by one statement while the stored library is loaded.
const int kLoadChunkRows = 1000;

QMutex s_instanceMutex;
ZMVPurchaseVideoManager *s_instance = nullptr;
// Managers handed to their stopper and not yet deleted (s_instanceMutex).
QSet<ZMVPurchaseVideoManager *> s_retired;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The reply's UTF-8 JSON text; anything but a JSON object gives an empty object.
QJsonObject replyObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return document.isObject() ? document.object() : QJsonObject();
}

// Text conversion of a reply value, as the variant conversion gives it.
QString valueText(const QJsonValue &value)
{
    return value.toVariant().toString();
}

// One change of the signed-in user's library rows: the statement with its
// values bound, under the database lock.
bool updateLibraryRows(const QString &statement, const QVariantMap &values, const char *what)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(statement);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    return execChecked(query, what);
}

} // namespace

// ---------------------------------------------------------------- life cycle

ZMVPurchaseVideoManager::ZMVPurchaseVideoManager()
    : m_credits(QStringLiteral("0"))
{
#if defined(__GLIBC__)
    // A reply's body and the reader's lists are a few large blocks: taken
    // from the system and given back whole when freed. Otherwise the C
    // library raises this bound after the first large block is freed and
    // keeps the next ones in its heap, where freed room is not returned.
    static const bool largeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
    Q_UNUSED(largeBlocksMapped);
#endif
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ZMVPurchaseVideoManager::onUpdateTimeout);
    // Replies spooled by a run that never ended (the program was stopped);
    // one still open would keep reading from its removed file.
    QDir spool(tempFolder());
    for (const QString &name : spool.entryList({QStringLiteral("library-*.json")}, QDir::Files))
        spool.remove(name);
}

ZMVPurchaseVideoManager::~ZMVPurchaseVideoManager()
{
    {
        QMutexLocker locker(&s_instanceMutex);
        s_retired.remove(this);
    }
    m_stop = true;
    // A finished run may still be leaving its thread.
    wait();
}

ZMVPurchaseVideoManager *ZMVPurchaseVideoManager::instance()
{
    QMutexLocker locker(&s_instanceMutex);
    if (!s_instance)
        s_instance = new ZMVPurchaseVideoManager();
    return s_instance;
}

void ZMVPurchaseVideoManager::setUser(const QString &userId)
{
    ZMVPurchaseVideoManager *manager = instance();
    {
        QMutexLocker locker(&manager->m_modelMutex);
        manager->m_userId = userId;
    }
    // What other accounts kept aside of their withdrawn courses goes now.
    ZMVLibraryWriter::dropOtherAccountsKeptState(userId);
    manager->loadFromDatabase();
}

void ZMVPurchaseVideoManager::setUserInBackground(const QString &userId, QObject *context, std::function<void()> done)
{
    ZMVPurchaseVideoManager *manager = instance();
    {
        QMutexLocker locker(&manager->m_modelMutex);
        manager->m_userId = userId;
    }
    QPointer<QObject> target(context);
    // A thread of its own: the global pool may be busy with the last
    // session's probe and stopper for a few seconds after a sign-out.
    QThread *loader = QThread::create([manager, userId, target, done]() {
        ZMVLibraryWriter::dropOtherAccountsKeptState(userId);
        manager->loadFromDatabase();
        releaseThreadDatabase();
        // The context is looked at on the GUI thread, where it lives.
        QMetaObject::invokeMethod(manager, [target, done]() {
            if (target)
                done();
        }, Qt::QueuedConnection);
    });
    connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    loader->start();
}

void ZMVPurchaseVideoManager::destroyInstance()
{
    ZMVPurchaseVideoManager *manager = nullptr;
    {
        QMutexLocker locker(&s_instanceMutex);
        manager = s_instance;
        s_instance = nullptr;
    }
    if (!manager)
        return;
    {
        QMutexLocker locker(&s_instanceMutex);
        s_retired.insert(manager);
    }
    // A manager whose stopper has not deleted it by the time the application
    // object goes (the last close) is deleted then, once the pool is idle.
    static const bool reaperAdded = [] {
        qAddPostRoutine([] {
            QThreadPool::globalInstance()->waitForDone();
            QList<ZMVPurchaseVideoManager *> left;
            {
                QMutexLocker locker(&s_instanceMutex);
                left = s_retired.values();
            }
            for (ZMVPurchaseVideoManager *retired : left) {
                if (retired->m_destroyerDone.load())
                    delete retired;
            }
        });
        return true;
    }();
    Q_UNUSED(reaperAdded);
    manager->m_stop = true;
    manager->releaseRequest();
    QThreadPool::globalInstance()->start(new Destroyer(manager));
}

void ZMVPurchaseVideoManager::releaseLibrary()
{
    // Swapped out under the lock, freed outside it when the locals go.
    QMap<qint32, ZMVPurchase> received, library, vanished;
    QMap<qint32, ZMVAuthor> authors;
    QMap<qint32, ZMVSoftware> softwares;
    QHash<qint32, QByteArray> libraryDigests;
    QHash<quint32, KeptVideo> keptVideos;
    QByteArray pendingReply;
    std::shared_ptr<QTemporaryFile> pendingFile;
    {
        QMutexLocker locker(&m_dataMutex);
        received.swap(m_received);
        library.swap(m_library);
        vanished.swap(m_vanished);
        authors.swap(m_authors);
        softwares.swap(m_softwares);
        libraryDigests.swap(m_libraryDigests);
        keptVideos.swap(m_keptVideos);
        pendingReply.swap(m_pendingReply);
        pendingFile.swap(m_pendingFile);
    }
    // No run is left to use these (the caller holds the update lock).
    m_reader.forget();
    m_writer.forget();
    m_receivedDigests.clear();
    m_receivedUnreadableVideos.clear();
}

QString ZMVPurchaseVideoManager::currentUserId()
{
    QMutexLocker locker(&s_instanceMutex);
    return s_instance ? s_instance->userId() : QString();
}

ZMVPurchaseVideoManager::Destroyer::Destroyer(ZMVPurchaseVideoManager *manager)
    : m_manager(manager)
{
    setAutoDelete(true);
}

void ZMVPurchaseVideoManager::Destroyer::run()
{
    ZMVPurchaseVideoManager *manager = m_manager;
    manager->quit();
    // A run in progress ends at its next statement; with the stop flag set,
    // none starts after this (startUpdate and run look at the flag).
    manager->m_updateMutex.lock();
    // A run that has just let the lock go is leaving its thread.
    manager->wait();
    manager->m_stop = true;
    // The library goes here, off the GUI thread where the manager is deleted:
    // freeing a large library takes a noticeable time.
    manager->releaseLibrary();
    // Let go on the thread that took it.
    manager->m_updateMutex.unlock();
    // From here the manager may be deleted at any time on the GUI thread:
    // nothing of it is touched on this thread after the flag.
    manager->m_destroyerDone = true;
    // Deleted on its own thread as soon as that thread's loop runs again,
    // unless its timer or the last close deleted it first.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
                application,
                [manager] {
                    {
                        QMutexLocker locker(&s_instanceMutex);
                        if (!s_retired.contains(manager) || !manager->m_destroyerDone.load())
                            return;
                    }
                    manager->m_timer->stop();
                    manager->deleteLater();
                },
                Qt::QueuedConnection);
    }
}

void ZMVPurchaseVideoManager::onUpdateTimeout()
{
    bool current = false;
    {
        QMutexLocker locker(&s_instanceMutex);
        current = s_instance == this;
    }
    if (current) {
        // A request still waiting for its answer is left to its own time
        // limit, which ends it as a network error: replaced at every tick,
        // a service that never answers would never count as offline.
        if (!m_request)
            startUpdate();
        return;
    }
    if (m_destroyerDone.load()) {
        m_timer->stop();
        deleteLater();
    }
}

// ---------------------------------------------------------------- user model

QString ZMVPurchaseVideoManager::userId() const
{
    QMutexLocker locker(&m_modelMutex);
    return m_userId;
}

void ZMVPurchaseVideoManager::setSession(const QString &session)
{
    QMutexLocker locker(&m_modelMutex);
    m_session = session;
}

QString ZMVPurchaseVideoManager::session() const
{
    QMutexLocker locker(&m_modelMutex);
    return m_session;
}

void ZMVPurchaseVideoManager::setPseudo(const QString &pseudo)
{
    QMutexLocker locker(&m_modelMutex);
    m_pseudo = pseudo;
}

QString ZMVPurchaseVideoManager::pseudo() const
{
    QMutexLocker locker(&m_modelMutex);
    return m_pseudo;
}

void ZMVPurchaseVideoManager::setCredits(const QString &credits)
{
    QMutexLocker locker(&m_dataMutex);
    m_credits = credits;
}

QString ZMVPurchaseVideoManager::credits() const
{
    QMutexLocker locker(&m_dataMutex);
    return m_credits;
}

bool ZMVPurchaseVideoManager::isOnline() const
{
    QMutexLocker locker(&m_onlineMutex);
    return m_online;
}

void ZMVPurchaseVideoManager::setConnected(bool connected)
{
    bool changed = false;
    {
        QMutexLocker locker(&m_onlineMutex);
        changed = m_online != connected;
        m_online = connected;
    }
    if (changed)
        emit changeConnectionState(connected);
}

qint64 ZMVPurchaseVideoManager::lastSyncTime() const
{
    QMutexLocker locker(&m_dataMutex);
    return m_lastSyncTime;
}

QMap<qint32, ZMVPurchase> ZMVPurchaseVideoManager::purchases() const
{
    QMutexLocker locker(&m_dataMutex);
    return m_library;
}

QMap<qint32, ZMVSoftware> ZMVPurchaseVideoManager::softwares() const
{
    QMutexLocker locker(&m_dataMutex);
    return m_softwares;
}

QMap<qint32, ZMVAuthor> ZMVPurchaseVideoManager::authors() const
{
    QMutexLocker locker(&m_dataMutex);
    return m_authors;
}

ZMVPurchaseVideoManager::RunFigures ZMVPurchaseVideoManager::lastRunFigures() const
{
    QMutexLocker locker(&m_dataMutex);
    return m_figures;
}

// ---------------------------------------------------------------- synchronisation

void ZMVPurchaseVideoManager::startUpdate()
{
    if (m_expired)
        return;
    emit updateStarted();
    ZMVAsynchronousSender::create();

    // A worker run, or a manager being stopped: nothing is sent.
    if (m_stop.load() || !m_updateMutex.tryLock()) {
        emit updateEnded();
        return;
    }
    m_updateMutex.unlock();

    releaseRequest();
    m_request = new ZMVHTTPRequest(this);
    connect(m_request, &ZMVHTTPRequest::successBody, this, &ZMVPurchaseVideoManager::onUpdateBody);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVPurchaseVideoManager::onUpdateFailed);
    // A long reply goes to a file while it arrives, so that it is never held
    // in memory whole beside the library (without the file, in memory).
    if (QDir().mkpath(tempFolder())) {
        const QString name = QDir(tempFolder()).filePath(QStringLiteral("library-XXXXXX.json"));
        auto file = std::make_shared<QTemporaryFile>(name);
        if (file->open()) {
            m_requestFile = file;
            m_request->setBodyDevice(file.get());
        }
    }
    quint32 stamp = 0;
    {
        QMutexLocker locker(&m_dataMutex);
        stamp = m_serviceStamp;
    }
    ++m_lastSent;
    m_request->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerUserPurchases"))
                   + QStringLiteral("&last_update=") + QString::number(stamp)
                   + QStringLiteral("&session=") + ZMVHTTPRequest::encodeQueryValue(session()));

    if (!m_timer->isActive()) {
        m_timer->setInterval(kUpdateInterval);
        m_timer->start();
    }
}

quint64 ZMVPurchaseVideoManager::lastSentUpdate() const { return m_lastSent; }

quint64 ZMVPurchaseVideoManager::lastEndedUpdate() const { return m_lastEnded.load(); }

void ZMVPurchaseVideoManager::endUpdate(quint64 number)
{
    m_lastEnded = number;
    emit updateEnded();
}

void ZMVPurchaseVideoManager::releaseRequest()
{
    m_requestFile.reset();
    if (m_request) {
        m_request->disconnect(this);
        m_request->deleteLater();
    }
    m_request = nullptr;
}

void ZMVPurchaseVideoManager::setOnlineFromReply()
{
    bool changed = false;
    {
        QMutexLocker locker(&m_onlineMutex);
        if (!m_online) {
            m_online = true;
            changed = true;
        }
    }
    if (changed)
        emit changeConnectionState(true);
}

void ZMVPurchaseVideoManager::onUpdateFailed(QNetworkReply::NetworkError, QString)
{
    ZMVHTTPRequest *request = qobject_cast<ZMVHTTPRequest *>(sender());
    if (!request || request != m_request || m_stop.load())
        return;
    const int status = request->statusCode();
    releaseRequest();

    if (status == 409) {
        m_expired = true;
        m_timer->stop();
        emit sessionExpired();
        return;
    }
    if (status == 304)
        setOnlineFromReply();
    else if (isOnline())
        setConnected(false);
    // The answered request is the last one sent: earlier ones were let go.
    endUpdate(m_lastSent);
}

void ZMVPurchaseVideoManager::onUpdateSucceeded(QString response)
{
    // A reply body holds one character per received byte.
    onUpdateBody(response.toLatin1());
}

void ZMVPurchaseVideoManager::onUpdateBody(QByteArray response)
{
    ZMVHTTPRequest *request = qobject_cast<ZMVHTTPRequest *>(sender());
    if (!request || request != m_request || m_stop.load())
        return;
    // The request keeps its own copy of the body: let it go now, so that the
    // reading holds the only one.
    request->takeBody();
    std::shared_ptr<QTemporaryFile> file = std::move(m_requestFile);
    releaseRequest();

    if (file) {
        // Spooled, unless the file refused bytes (the body is then in memory);
        // a short reply is read back and handled in memory.
        file->flush();
        if (response.isEmpty() && file->size() < kLongReplyLength && file->seek(0))
            response = file->readAll();
        if (!response.isEmpty() || file->size() == 0)
            file.reset();
    }

    setOnlineFromReply();
    saveLastSyncTime(nowSeconds());

    if (file || response.size() >= kLongReplyLength) {
        bool start = false;
        {
            QMutexLocker locker(&m_dataMutex);
            // A newer reply replaces one that is still waiting.
            m_pendingReply = response;
            m_pendingFile = std::move(file);
            m_pendingNumber = m_lastSent;
            response = QByteArray();
            if (!m_runActive) {
                m_runActive = true;
                start = true;
            }
        }
        if (start) {
            // A run that has just ended may still be leaving its thread.
            wait();
            QThread::start();
        }
        return;
    }

    const QJsonObject reply = replyObject(response);
    if (reply.contains(QLatin1String("user_credits")))
        updateCredits(valueText(reply.value(QLatin1String("user_credits"))));
    endUpdate(m_lastSent);
}

void ZMVPurchaseVideoManager::updateCredits(const QString &credits)
{
    setCredits(credits);
    const QString user = userId();
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("UPDATE `users` SET credits = :credits WHERE id_zel_user = :id_user"));
        query.bindValue(QStringLiteral(":credits"), credits);
        query.bindValue(QStringLiteral(":id_user"), user);
        execChecked(query, "storing the credits");
    }
    emit databaseUpdated();
}

void ZMVPurchaseVideoManager::saveLastSyncTime(qint64 secondsSinceEpoch)
{
    {
        QMutexLocker locker(&m_dataMutex);
        m_lastSyncTime = secondsSinceEpoch;
    }
    const QString user = userId();
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("UPDATE `users` SET last_update = :last_update WHERE id_zel_user = :id_user"));
    query.bindValue(QStringLiteral(":last_update"), quint32(secondsSinceEpoch));
    query.bindValue(QStringLiteral(":id_user"), user);
    execChecked(query, "storing the time of the synchronisation");
}

void ZMVPurchaseVideoManager::run()
{
    if (!m_updateMutex.tryLock()) {
        QMutexLocker locker(&m_dataMutex);
        m_runActive = false;
        return;
    }
    for (;;) {
        QByteArray reply;
        std::shared_ptr<QTemporaryFile> file;
        quint64 number = 0;
        {
            QMutexLocker locker(&m_dataMutex);
            if ((m_pendingReply.isEmpty() && !m_pendingFile) || m_stop.load()) {
                m_pendingFile.reset();
                m_runActive = false;
                break;
            }
            reply.swap(m_pendingReply);
            file.swap(m_pendingFile);
            number = m_pendingNumber;
        }
        processReply(reply, std::move(file), number);
    }
    releaseThreadDatabase();
#if defined(__GLIBC__)
    // What the reading freed goes back to the system before the next reply.
    malloc_trim(0);
#endif
    m_updateMutex.unlock();
}

bool ZMVPurchaseVideoManager::processReply(QByteArray &bytes, std::shared_ptr<QTemporaryFile> file, quint64 number)
{
    RunFigures figures;
    QElapsedTimer clock;
    clock.start();

    ZMVPurchaseReply reply;
    if (file) {
        // Read from the file through a mapping, whose pages leave memory once read.
        const qint64 size = file->size();
        uchar *mapped = size > 0 ? file->map(0, size) : nullptr;
        if (mapped) {
            reply = m_reader.readNextMapped(reinterpret_cast<const char *>(mapped), qsizetype(size));
            file->unmap(mapped);
        } else {
            if (file->seek(0))
                bytes = file->readAll();
            reply = m_reader.readNext(std::move(bytes));
        }
        file.reset();
    } else {
        reply = m_reader.readNext(std::move(bytes));
    }
    for (const QString &line : std::as_const(reply.skipped))
        qWarning().noquote() << "synchronisation: left out:" << line;
    if (!reply.accepted) {
        saveLastSyncTime(nowSeconds());
        endUpdate(number);
        return false;
    }

    {
        QMutexLocker locker(&m_dataMutex);
        m_serviceStamp = reply.lastUpdate;
        m_credits = reply.hasCredits ? reply.credits : QString();
        m_received.swap(reply.courses);
    }
    m_receivedDigests.swap(reply.digests);
    m_receivedUnreadableCourse = reply.unreadableCourse;
    m_receivedUnreadableVideos.swap(reply.unreadableVideos);
    reply.courses = QMap<qint32, ZMVPurchase>();

    bool libraryEmpty = false;
    {
        QMutexLocker locker(&m_dataMutex);
        libraryEmpty = m_library.isEmpty();
    }
    figures.parseMs = clock.restart();
    if (libraryEmpty) {
        loadFromDatabase();
        figures.loadMs = clock.restart();
    }

    parseAuthors(reply);
    parseSoftwares(reply);
    figures.parseMs += clock.restart();

    mergePurchases();
    figures.mergeMs = clock.restart();

    emit databaseUpdated();
    saveLastSyncTime(nowSeconds());
    endUpdate(number);

    clock.restart();
    writeToDatabase();
    figures.writeMs = clock.elapsed();
    {
        QMutexLocker locker(&m_dataMutex);
        figures.batches = m_figures.batches;
        m_figures = figures;
    }
    return true;
}

void ZMVPurchaseVideoManager::parseAuthors(ZMVPurchaseReply &reply)
{
    QMutexLocker locker(&m_dataMutex);
    m_authors.swap(reply.authors);
}

void ZMVPurchaseVideoManager::parseSoftwares(ZMVPurchaseReply &reply)
{
    QMutexLocker locker(&m_dataMutex);
    m_softwares.swap(reply.softwares);
}

void ZMVPurchaseVideoManager::keepAside(const ZMVVideoFile &video)
{
    if (video.ZMVPath.isEmpty() && video.alreadySeen == 0 && !video.hidden)
        return;
    KeptVideo kept;
    kept.path = video.ZMVPath;
    kept.seen = video.alreadySeen;
    kept.hidden = video.hidden;
    m_keptVideos.insert(video.fileId, kept);
}

void ZMVPurchaseVideoManager::takeBack(ZMVPurchase &course, QList<quint32> &missingFiles)
{
    if (m_keptCommented.remove(qint32(course.id)))
        course.commented = true;
    if (m_keptVideos.isEmpty())
        return;
    for (auto video = course.files.begin(); video != course.files.end(); ++video) {
        const auto kept = m_keptVideos.constFind(video->fileId);
        if (kept == m_keptVideos.constEnd())
            continue;
        video->alreadySeen = kept->seen;
        video->hidden = kept->hidden;
        // A file the user removed meanwhile is not taken back.
        if (!kept->path.isEmpty() && QFileInfo::exists(kept->path))
            video->ZMVPath = kept->path;
        else if (!kept->path.isEmpty())
            missingFiles.append(video->fileId);
        m_keptVideos.erase(kept);
    }
}

void ZMVPurchaseVideoManager::mergePurchases()
{
    QList<quint32> lostDownloads;
    QList<quint32> missingFiles;
    {
        QMutexLocker locker(&m_dataMutex);
        QMap<qint32, ZMVPurchase> result;
        // Read only: the reader's copy of the received map shares its records.
        for (auto it = m_received.constBegin(); it != m_received.constEnd(); ++it) {
            const auto known = m_library.constFind(it.key());
            if (known == m_library.constEnd()) {
                ZMVPurchase course = it.value();
                takeBack(course, missingFiles);
                result.insert(it.key(), course);
                continue;
            }
            const QByteArray digest = m_receivedDigests.value(it.key());
            if (m_libraryFromReply && !digest.isEmpty() && m_libraryDigests.value(it.key()) == digest) {
                // Sent exactly as last time: the known course, with its local
                // state as it is now, is the result.
                result.insert(it.key(), known.value());
                m_library.erase(known);
                continue;
            }
            ZMVPurchase course = it.value();
            course.commented = known->commented;
            for (auto video = course.files.begin(); video != course.files.end(); ++video) {
                const auto knownVideo = known->files.constFind(video.key());
                if (knownVideo == known->files.constEnd())
                    continue;
                video->alreadySeen = knownVideo->alreadySeen;
                video->ZMVPath = knownVideo->ZMVPath;
                video->hidden = knownVideo->hidden;
                // A video whose known expiry was withdrawn loses its
                // download; an expiry never stored (an imported video) was
                // not withdrawn.
                if (video->hasNoExpiry() && knownVideo->hasKnownExpiry()) {
                    video->ZMVPath.clear();
                    video->hidden = false;
                    lostDownloads.append(video->fileId);
                }
            }
            // Videos the course no longer lists keep their state aside;
            // videos listed again take theirs back. With a video entry that
            // could not be read, the ones not listed stay as they are.
            const bool keepUnlisted = m_receivedUnreadableVideos.contains(it.key());
            for (const ZMVVideoFile &video : known->files) {
                if (course.files.contains(qint32(video.fileId)))
                    continue;
                if (keepUnlisted)
                    course.files.insert(qint32(video.fileId), video);
                else
                    keepAside(video);
            }
            takeBack(course, missingFiles);
            m_library.erase(known);
            result.insert(it.key(), course);
        }
        // Courses the reply no longer lists: out of the library, their local
        // state kept aside; a course listed again is no longer due for
        // deletion. A reply with a course entry that could not be read
        // withdraws none: the courses it does not name stay as they are.
        QHash<qint32, QByteArray> digests = m_receivedDigests;
        for (auto it = m_library.constBegin(); it != m_library.constEnd(); ++it) {
            if (m_receivedUnreadableCourse) {
                result.insert(it.key(), it.value());
                if (m_libraryDigests.contains(it.key()))
                    digests.insert(it.key(), m_libraryDigests.value(it.key()));
                continue;
            }
            m_vanished.insert(it.key(), it.value());
            if (it->commented)
                m_keptCommented.insert(it.key());
            for (const ZMVVideoFile &video : it->files)
                keepAside(video);
        }
        for (auto it = result.constBegin(); it != result.constEnd(); ++it)
            m_vanished.remove(it.key());
        m_library.swap(result);
        m_received.clear();
        m_libraryDigests.swap(digests);
        m_libraryFromReply = true;
    }

    const QString user = userId();
    if (!lostDownloads.isEmpty())
        m_writer.clearDownloads(user, lostDownloads);
    if (!missingFiles.isEmpty())
        m_writer.clearDownloads(user, missingFiles, true);
}

// ---------------------------------------------------------------- database side

void ZMVPurchaseVideoManager::loadFromDatabase()
{
    ZMVLibraryWriter::ensureSchema();
    const QString user = userId();
    QSqlDatabase db = threadDatabase();

    // The user's last synchronisation time.
    bool haveTime = false;
    qint64 syncTime = 0;
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT last_update FROM `users` WHERE id_zel_user = :id_user"));
        query.bindValue(QStringLiteral(":id_user"), user);
        if (execChecked(query, "reading the time of the last synchronisation") && query.next()) {
            haveTime = true;
            syncTime = query.value(0).toUInt();
        }
    }

    // The user's videos, read in chunks so that other threads get the lock
    // in between; the first row of each file id counts.
    QHash<quint32, ZMVVideoFile> videos;
    {
        qint64 lastFileId = -1;
        const QString sql = QStringLiteral("SELECT ") + QLatin1String(ZMVVideoFile::videoColumns())
                + QStringLiteral(" FROM videos WHERE id_user = :id_user AND fileId > :last"
                                 " ORDER BY fileId LIMIT %1").arg(kLoadChunkRows);
        for (;;) {
            int rows = 0;
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(sql);
            query.bindValue(QStringLiteral(":id_user"), user);
            query.bindValue(QStringLiteral(":last"), lastFileId);
            if (!execChecked(query, "loading the library's videos"))
                break;
            while (query.next()) {
                ++rows;
                ZMVVideoFile video;
                video.fromQuery(query);
                lastFileId = video.fileId;
                if (!videos.contains(video.fileId))
                    videos.insert(video.fileId, video);
            }
            if (rows < kLoadChunkRows)
                break;
        }
    }

    QMap<qint32, ZMVPurchase> library;
    {
        qint64 lastRow = 0;
        const QString sql = QStringLiteral("SELECT ") + QLatin1String(ZMVPurchase::purchaseColumns())
                + QStringLiteral(", rowid FROM purchases WHERE id_user = :id_user AND rowid > :last"
                                 " ORDER BY rowid LIMIT %1").arg(kLoadChunkRows);
        for (;;) {
            int rows = 0;
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(sql);
            query.bindValue(QStringLiteral(":id_user"), user);
            query.bindValue(QStringLiteral(":last"), lastRow);
            if (!execChecked(query, "loading the library's courses"))
                break;
            while (query.next()) {
                ++rows;
                lastRow = query.value(24).toLongLong();
                ZMVPurchase course;
                course.fromQuery(query, videos);
                library.insert(qint32(course.id), course);
            }
            if (rows < kLoadChunkRows)
                break;
        }
    }

    // Videos no stored course lists and withdrawn courses' rated flags: the
    // local state kept aside until a reply lists them again.
    QHash<quint32, KeptVideo> keptVideos;
    QSet<qint32> keptCommented;
    {
        QSet<quint32> listed;
        for (const ZMVPurchase &course : std::as_const(library))
            for (auto it = course.files.constBegin(); it != course.files.constEnd(); ++it)
                listed.insert(quint32(it.key()));
        for (const ZMVVideoFile &video : std::as_const(videos)) {
            if (listed.contains(video.fileId)
                || (video.ZMVPath.isEmpty() && video.alreadySeen == 0 && !video.hidden))
                continue;
            keptVideos.insert(video.fileId, KeptVideo{video.ZMVPath, video.alreadySeen, video.hidden});
        }
        videos.clear();
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT id FROM withdrawn_purchases WHERE id_user = :id_user AND commented <> 0"));
        query.bindValue(QStringLiteral(":id_user"), user);
        if (execChecked(query, "loading the withdrawn courses"))
            while (query.next())
                keptCommented.insert(query.value(0).toInt());
    }

    QMap<qint32, ZMVAuthor> authors;
    QMap<qint32, ZMVSoftware> softwares;
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT ") + QLatin1String(ZMVAuthor::authorColumns())
                      + QStringLiteral(" FROM authors WHERE id_user = :id_user"));
        query.bindValue(QStringLiteral(":id_user"), user);
        if (execChecked(query, "loading the authors")) {
            while (query.next()) {
                ZMVAuthor author;
                author.fromQuery(query);
                authors.insert(qint32(author.id), author);
            }
        }
        QSqlQuery softwareQuery(db);
        softwareQuery.setForwardOnly(true);
        if (execChecked(softwareQuery, QStringLiteral("SELECT ") + QLatin1String(ZMVSoftware::softwareColumns())
                        + QStringLiteral(" FROM softwares"), "loading the softwares")) {
            while (softwareQuery.next()) {
                ZMVSoftware software;
                software.fromQuery(softwareQuery, user);
                softwares.insert(qint32(software.id), software);
            }
        }
    }

    QMutexLocker locker(&m_dataMutex);
    if (haveTime)
        m_lastSyncTime = syncTime;
    m_library.swap(library);
    m_authors.swap(authors);
    m_softwares.swap(softwares);
    m_keptVideos.swap(keptVideos);
    m_keptCommented.swap(keptCommented);
    m_libraryFromReply = false;
}

void ZMVPurchaseVideoManager::writeToDatabase()
{
    if (m_stop.load())
        return;
    ZMVLibraryWriter::Library library;
    {
        QMutexLocker locker(&m_dataMutex);
        library.courses = m_library;
        library.authors = m_authors;
        library.softwares = m_softwares;
        library.vanished = m_vanished;
        library.credits = m_credits;
        library.digests = m_libraryDigests;
        library.changedSoftwares.swap(m_changedSoftwares);
    }
    library.user = userId();
    const ZMVLibraryWriter::Result result = m_writer.write(library);
    {
        QMutexLocker locker(&m_dataMutex);
        for (qint32 id : result.deleted)
            m_vanished.remove(id);
        m_figures.batches = result.batches;
        // The next synchronisation asks for the whole library, so that what
        // could not be stored is written again.
        if (result.failed)
            m_serviceStamp = 0;
    }
    if (result.failed)
        emit libraryWriteFailed(result.error);
}


// ---------------------------------------------------------------- local changes

void ZMVPurchaseVideoManager::setVideoPath(const ZMVPurchase &purchase, const ZMVVideoFile &video)
{
    {
        QMutexLocker locker(&m_dataMutex);
        auto course = m_library.find(qint32(purchase.id));
        if (course != m_library.end()) {
            auto known = course->files.find(qint32(video.fileId));
            if (known != course->files.end())
                known->ZMVPath = video.ZMVPath;
        }
    }
    QString stored = video.ZMVPath;
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString user = userId();
    updateLibraryRows(QStringLiteral("UPDATE `videos` SET ZMVPath = :ZMVPath WHERE fileId = :fileId AND id_user = :id_user"),
                      {{QStringLiteral(":ZMVPath"), stored},
                       {QStringLiteral(":fileId"), video.fileId},
                       {QStringLiteral(":id_user"), user}},
                      "storing a video's file");
    emit databaseUpdated();
}

void ZMVPurchaseVideoManager::setVideoSeen(quint32 idPurchase, quint32 fileId, quint32 percent)
{
    {
        QMutexLocker locker(&m_dataMutex);
        auto course = m_library.find(qint32(idPurchase));
        if (course != m_library.end()) {
            auto known = course->files.find(qint32(fileId));
            if (known != course->files.end())
                known->alreadySeen = percent;
        }
    }
    const QString user = userId();
    updateLibraryRows(QStringLiteral("UPDATE `videos` SET alreadySeen = :alreadySeen WHERE fileId = :fileId AND id_user = :id_user"),
                      {{QStringLiteral(":alreadySeen"), percent},
                       {QStringLiteral(":fileId"), fileId},
                       {QStringLiteral(":id_user"), user}},
                      "storing a video's watched share");
    emit databaseUpdated();
}

void ZMVPurchaseVideoManager::setVideoHidden(quint32 idPurchase, quint32 fileId, bool hidden)
{
    {
        QMutexLocker locker(&m_dataMutex);
        auto course = m_library.find(qint32(idPurchase));
        if (course != m_library.end()) {
            auto known = course->files.find(qint32(fileId));
            if (known != course->files.end())
                known->hidden = hidden;
        }
    }
    const QString user = userId();
    updateLibraryRows(QStringLiteral("UPDATE `videos` SET hidden = :hidden WHERE fileId = :fileId AND id_user = :id_user"),
                      {{QStringLiteral(":hidden"), hidden ? 1 : 0},
                       {QStringLiteral(":fileId"), fileId},
                       {QStringLiteral(":id_user"), user}},
                      "storing a video's hidden flag");
    emit databaseUpdated();
}

void ZMVPurchaseVideoManager::setCommented(quint32 idPurchase, bool commented)
{
    {
        QMutexLocker locker(&m_dataMutex);
        auto course = m_library.find(qint32(idPurchase));
        if (course != m_library.end())
            course->commented = commented;
    }
    const QString user = userId();
    updateLibraryRows(QStringLiteral("UPDATE `purchases` SET commented = :commented WHERE id = :id AND id_user = :id_user"),
                      {{QStringLiteral(":commented"), commented ? 1 : 0},
                       {QStringLiteral(":id"), idPurchase},
                       {QStringLiteral(":id_user"), user}},
                      "storing a course's rated flag");
    emit databaseUpdated();
}

void ZMVPurchaseVideoManager::setSubscribed(quint32 idSoftware, bool subscribed)
{
    {
        QMutexLocker locker(&m_dataMutex);
        auto software = m_softwares.find(qint32(idSoftware));
        if (software != m_softwares.end())
            software->suscribed = subscribed;
        m_changedSoftwares.insert(qint32(idSoftware));
    }
    const QString user = userId();
    updateLibraryRows(QStringLiteral("UPDATE `user_software` SET suscribed = :suscribed WHERE id_user = :id_user AND id_software = :id_software"),
                      {{QStringLiteral(":suscribed"), subscribed ? 1 : 0},
                       {QStringLiteral(":id_user"), user},
                       {QStringLiteral(":id_software"), idSoftware}},
                      "storing a subscription");
    emit databaseUpdated();
}
