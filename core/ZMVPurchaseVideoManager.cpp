#include "ZMVPurchaseVideoManager.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTimer>
#include <limits>

namespace {

const int UpdateInterval = 30000;
// Replies shorter than this carry only the credits.
const int LongReplyLength = 150;
// Longest hold of the database lock by one write transaction; other threads
// (the window) get the lock between two transactions.
const qint64 WriteBatchMs = 15;
// Pause after each write transaction, so that a waiting thread gets the lock.
const unsigned long HandOverUs = 2000;
// Rows read by one statement while the stored library is loaded.
const int LoadChunkRows = 1000;

QMutex s_instanceMutex;
ZMVPurchaseVideoManager *s_instance = nullptr;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A reply body holds one character per received byte: its Latin-1 bytes are
// the UTF-8 JSON text. Anything but a JSON object gives an empty object.
QJsonObject replyObject(QString &text)
{
    QByteArray bytes = text.toLatin1();
    text = QString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    bytes = QByteArray();
    return document.isObject() ? document.object() : QJsonObject();
}

QJsonObject jsonObject(const QByteArray &bytes)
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

bool isScalar(const QJsonValue &value)
{
    return value.isString() || value.isDouble() || value.isBool() || value.isNull();
}

bool isDateText(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    const QString text = value.toString().trimmed();
    return text.isEmpty() || parseDateTime(text).isValid();
}

bool isIdList(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &item : list)
        if (!isScalar(item))
            return false;
    return true;
}

bool isObjectList(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &item : list)
        if (!item.isObject())
            return false;
    return true;
}

// Checks one element of the "purchases" list and gives its course id. An
// element that is not a well-formed course, or that names a video that
// another element already named, makes the whole reply unusable: acting on
// part of it would drop courses from the library.
bool checkCourse(const QJsonObject &object, QSet<quint32> &fileIds, qint32 &courseId)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!isScalar(id) || id.toVariant().toUInt() == 0)
        return false;
    if (!isDateText(object.value(QLatin1String("date")))
        || !isDateText(object.value(QLatin1String("purchaseDate")))
        || !isIdList(object.value(QLatin1String("auteurIDs")))
        || !isIdList(object.value(QLatin1String("softwareIDs")))
        || !isObjectList(object.value(QLatin1String("files"))))
        return false;
    const QJsonArray files = object.value(QLatin1String("files")).toArray();
    for (const QJsonValue &file : files) {
        const QJsonObject video = file.toObject();
        const QJsonValue fileId = video.value(QLatin1String("fileId"));
        if (!isScalar(fileId) || !isDateText(video.value(QLatin1String("expiryDate"))))
            return false;
        const quint32 key = fileId.toVariant().toUInt();
        if (key == 0 || fileIds.contains(key))
            return false;
        fileIds.insert(key);
    }
    courseId = qint32(id.toVariant().toUInt());
    return true;
}

// Finds, without building it, where the elements of the top-level
// "purchases" list lie in a reply. Anything unexpected makes it give up; the
// reply is then read as a whole.
class ReplyScanner
{
public:
    explicit ReplyScanner(const QByteArray &text) : m_data(text.constData()), m_size(text.size()) {}

    bool scan()
    {
        skipBlanks();
        if (!take('{'))
            return false;
        skipBlanks();
        if (take('}'))
            return finish();
        for (;;) {
            skipBlanks();
            const qsizetype keyStart = m_pos;
            if (!skipString())
                return false;
            const QByteArrayView key(m_data + keyStart + 1, m_pos - keyStart - 2);
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            if (key == "purchases") {
                if (listStart >= 0 || !scanList())
                    return false;
            } else if (!skipValue()) {
                return false;
            }
            skipBlanks();
            if (take(','))
                continue;
            if (take('}'))
                return finish();
            return false;
        }
    }

    qsizetype listStart = -1;   // the list's "["
    qsizetype listEnd = -1;     // just after its "]"
    QList<QPair<qsizetype, qsizetype>> elements;   // start and end of each element

private:
    bool finish()
    {
        skipBlanks();
        return m_pos == m_size && listStart >= 0;
    }
    bool take(char c)
    {
        if (m_pos < m_size && m_data[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void skipBlanks()
    {
        while (m_pos < m_size && (m_data[m_pos] == ' ' || m_data[m_pos] == '\n'
                                  || m_data[m_pos] == '\r' || m_data[m_pos] == '\t'))
            ++m_pos;
    }
    bool skipString()
    {
        if (!take('"'))
            return false;
        while (m_pos < m_size) {
            const char c = m_data[m_pos++];
            if (c == '\\')
                ++m_pos;
            else if (c == '"')
                return m_pos <= m_size;
        }
        return false;
    }
    bool skipValue()
    {
        if (m_pos >= m_size)
            return false;
        const char first = m_data[m_pos];
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (m_pos < m_size) {
                const char c = m_data[m_pos];
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size && !strchr(",]} \t\r\n", m_data[m_pos]))
            ++m_pos;
        return m_pos > start;
    }
    bool scanList()
    {
        listStart = m_pos;
        if (!take('['))
            return false;
        skipBlanks();
        if (!take(']')) {
            for (;;) {
                skipBlanks();
                const qsizetype start = m_pos;
                if (!skipValue())
                    return false;
                elements.append(qMakePair(start, m_pos));
                skipBlanks();
                if (take(','))
                    continue;
                if (take(']'))
                    break;
                return false;
            }
        }
        listEnd = m_pos;
        return true;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// Holds the database lock for one write transaction at a time and hands it
// over to other threads between transactions.
class BatchWriter
{
public:
    explicit BatchWriter(const std::atomic<bool> &stop)
        : m_stop(stop), m_db(threadDatabase()) {}
    ~BatchWriter() { finish(); }

    // Called before each statement: false when the writing must end now.
    bool next()
    {
        if (m_stop.load())
            return false;
        if (m_open && m_timer.elapsed() >= WriteBatchMs)
            commit();
        if (!m_open) {
            databaseMutex().lock();
            m_db.transaction();
            m_open = true;
            ++m_batches;
            m_timer.start();
            // The flag may have been set while this thread waited for the lock.
            if (m_stop.load())
                return false;
        }
        return true;
    }
    void finish()
    {
        if (m_open)
            commit();
    }
    QSqlDatabase database() const { return m_db; }
    int batches() const { return m_batches; }

private:
    void commit()
    {
        if (!m_db.commit())
            m_db.rollback();
        m_open = false;
        databaseMutex().unlock();
        // The lock is not fair: without a pause this thread would take it
        // again before a waiting thread wakes up.
        QThread::usleep(HandOverUs);
    }

    const std::atomic<bool> &m_stop;
    QSqlDatabase m_db;
    QElapsedTimer m_timer;
    bool m_open = false;
    int m_batches = 0;
};

// One change of the signed-in user's library rows: the statement with its
// values bound, under the database lock.
void updateLibraryRows(const QString &statement, const QVariantMap &values)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(statement);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    query.exec();
}

} // namespace

// ---------------------------------------------------------------- life cycle

ZMVPurchaseVideoManager::ZMVPurchaseVideoManager()
    : m_credits(QStringLiteral("0"))
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ZMVPurchaseVideoManager::onUpdateTimeout);
}

ZMVPurchaseVideoManager::~ZMVPurchaseVideoManager()
{
    m_stop = true;
    // A finished run may still be leaving its thread.
    wait();
    if (m_destroyerDone.load())
        m_updateMutex.unlock();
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
    manager->loadFromDatabase();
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
    manager->m_stop = true;
    manager->releaseRequest();
    QThreadPool::globalInstance()->start(new Destroyer(manager));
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
    m_manager->quit();
    // A run in progress ends at its next statement; no run starts after this.
    m_manager->m_updateMutex.lock();
    m_manager->m_stop = true;
    m_manager->m_destroyerDone = true;
}

void ZMVPurchaseVideoManager::onUpdateTimeout()
{
    bool current = false;
    {
        QMutexLocker locker(&s_instanceMutex);
        current = s_instance == this;
    }
    if (current) {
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

    if (!m_updateMutex.tryLock()) {
        emit updateEnded();
        return;
    }
    m_updateMutex.unlock();

    releaseRequest();
    m_request = new ZMVHTTPRequest(this);
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVPurchaseVideoManager::onUpdateSucceeded);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVPurchaseVideoManager::onUpdateFailed);
    quint32 stamp = 0;
    {
        QMutexLocker locker(&m_dataMutex);
        stamp = m_serviceStamp;
    }
    m_request->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerUserPurchases"))
                   + QStringLiteral("&last_update=") + QString::number(stamp)
                   + QStringLiteral("&session=") + ZMVHTTPRequest::encodeQueryValue(session()));

    if (!m_timer->isActive()) {
        m_timer->setInterval(UpdateInterval);
        m_timer->start();
    }
}

void ZMVPurchaseVideoManager::releaseRequest()
{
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
    emit updateEnded();
}

void ZMVPurchaseVideoManager::onUpdateSucceeded(QString response)
{
    ZMVHTTPRequest *request = qobject_cast<ZMVHTTPRequest *>(sender());
    if (!request || request != m_request || m_stop.load())
        return;
    // The request keeps its own copy of the body: let it go now.
    releaseRequest();

    setOnlineFromReply();
    saveLastSyncTime(nowSeconds());

    if (response.size() >= LongReplyLength) {
        bool start = false;
        {
            QMutexLocker locker(&m_dataMutex);
            m_pendingReply = response;
            response = QString();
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
    emit updateEnded();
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
        query.exec();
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
    query.exec();
}

void ZMVPurchaseVideoManager::run()
{
    if (!m_updateMutex.tryLock()) {
        QMutexLocker locker(&m_dataMutex);
        m_runActive = false;
        return;
    }
    for (;;) {
        QString reply;
        {
            QMutexLocker locker(&m_dataMutex);
            if (m_pendingReply.isEmpty() || m_stop.load()) {
                m_runActive = false;
                break;
            }
            reply.swap(m_pendingReply);
        }
        processReply(reply);
    }
    releaseThreadDatabase();
    m_updateMutex.unlock();
}

bool ZMVPurchaseVideoManager::readReply(QString &text, QJsonObject &reply, QMap<qint32, ZMVPurchase> &received)
{
    QByteArray bytes = text.toLatin1();
    text = QString();

    ReplyScanner scanner(bytes);
    if (!scanner.scan()) {
        // Not the usual layout: read it whole (a reply that is not JSON ends here).
        reply = jsonObject(bytes);
        bytes = QByteArray();
        const QJsonValue list = reply.value(QLatin1String("purchases"));
        if (!list.isArray())
            return false;
        QSet<quint32> fileIds;
        const QJsonArray courses = list.toArray();
        for (const QJsonValue &item : courses) {
            qint32 id = 0;
            if (!item.isObject() || !checkCourse(item.toObject(), fileIds, id) || received.contains(id))
                return false;
            ZMVPurchase course;
            course.fromMap(item.toObject().toVariantMap());
            received.insert(id, course);
        }
        m_elementIds.clear();
        m_hashById.clear();
        m_reusedIds.clear();
        return true;
    }

    // The reply without its course list, then the courses one by one: a
    // course whose text is the same as in the last accepted reply is taken
    // over from the library as it is.
    reply = jsonObject(bytes.left(scanner.listStart) + "[]" + bytes.mid(scanner.listEnd));
    const QJsonValue emptyList = reply.value(QLatin1String("purchases"));
    if (!emptyList.isArray() || !emptyList.toArray().isEmpty())
        return false;

    QMap<qint32, ZMVPurchase> library;
    {
        QMutexLocker locker(&m_dataMutex);
        library = m_library;
    }
    QHash<QByteArray, qint32> elementIds;
    QHash<qint32, QByteArray> hashById;
    QSet<qint32> reusedIds;
    QSet<quint32> fileIds;
    for (const auto &element : std::as_const(scanner.elements)) {
        const QByteArray raw = QByteArray::fromRawData(bytes.constData() + element.first, element.second - element.first);
        const QByteArray hash = QCryptographicHash::hash(raw, QCryptographicHash::Md5);
        qint32 id = 0;
        ZMVPurchase course;
        const auto previous = m_elementIds.constFind(hash);
        const auto known = previous != m_elementIds.constEnd() ? library.constFind(*previous) : library.constEnd();
        if (known != library.constEnd()) {
            id = known.key();
            course = known.value();
            for (auto video = course.files.constBegin(); video != course.files.constEnd(); ++video) {
                if (fileIds.contains(quint32(video.key())))
                    return false;
                fileIds.insert(quint32(video.key()));
            }
            reusedIds.insert(id);
        } else {
            const QJsonObject object = jsonObject(raw);
            if (object.isEmpty() || !checkCourse(object, fileIds, id))
                return false;
            course.fromMap(object.toVariantMap());
        }
        if (received.contains(id))
            return false;
        received.insert(id, course);
        elementIds.insert(hash, id);
        hashById.insert(id, hash);
    }
    m_elementIds.swap(elementIds);
    m_hashById.swap(hashById);
    m_reusedIds.swap(reusedIds);
    return true;
}

bool ZMVPurchaseVideoManager::processReply(QString &text)
{
    RunFigures figures;
    QElapsedTimer clock;
    clock.start();

    if (m_outsideLoads.load() != m_seenLoads) {
        m_seenLoads = m_outsideLoads.load();
        m_elementIds.clear();
        m_hashById.clear();
    }
    // What the next reply is compared with stays as it was when this one is refused.
    const QHash<QByteArray, qint32> elementIds = m_elementIds;
    const QHash<qint32, QByteArray> hashById = m_hashById;
    QJsonObject reply;
    QMap<qint32, ZMVPurchase> received;
    const bool read = readReply(text, reply, received);
    const QJsonValue credits = reply.value(QLatin1String("user_credits"));
    const bool accepted = read
            && reply.contains(QLatin1String("last_update"))
            && isScalar(reply.value(QLatin1String("last_update")))
            && valueText(reply.value(QLatin1String("status"))) == QLatin1String("OK")
            && reply.contains(QLatin1String("success"))
            && valueText(reply.value(QLatin1String("success"))) == QLatin1String("true")
            && reply.contains(QLatin1String("purchases"))
            && (credits.isUndefined() || isScalar(credits))
            && isObjectList(reply.value(QLatin1String("auteurs")))
            && isObjectList(reply.value(QLatin1String("softwares")));
    if (!accepted) {
        m_elementIds = elementIds;
        m_hashById = hashById;
        m_reusedIds.clear();
        saveLastSyncTime(nowSeconds());
        emit updateEnded();
        return false;
    }

    {
        QMutexLocker locker(&m_dataMutex);
        m_serviceStamp = reply.value(QLatin1String("last_update")).toVariant().toUInt();
        m_credits = credits.isUndefined() ? QString() : valueText(credits);
        m_received = received;
    }
    received = QMap<qint32, ZMVPurchase>();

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
    emit updateEnded();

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

void ZMVPurchaseVideoManager::parseAuthors(const QJsonObject &reply)
{
    QMap<qint32, ZMVAuthor> authors;
    const QJsonArray list = reply.value(QLatin1String("auteurs")).toArray();
    for (const QJsonValue &item : list) {
        ZMVAuthor author;
        author.fromMap(item.toObject().toVariantMap());
        authors.insert(qint32(author.id), author);
    }
    QMutexLocker locker(&m_dataMutex);
    m_authors.swap(authors);
}

void ZMVPurchaseVideoManager::parseSoftwares(const QJsonObject &reply)
{
    QMap<qint32, ZMVSoftware> softwares;
    const QJsonArray list = reply.value(QLatin1String("softwares")).toArray();
    for (const QJsonValue &item : list) {
        ZMVSoftware software;
        software.fromMap(item.toObject().toVariantMap());
        softwares.insert(qint32(software.id), software);
    }
    QMutexLocker locker(&m_dataMutex);
    m_softwares.swap(softwares);
}

void ZMVPurchaseVideoManager::mergePurchases()
{
    QList<quint32> lostDownloads;
    {
        QMutexLocker locker(&m_dataMutex);
        QMap<qint32, ZMVPurchase> result;
        for (auto it = m_received.cbegin(); it != m_received.cend(); ++it) {
            const auto known = m_library.constFind(it.key());
            if (known == m_library.constEnd()) {
                result.insert(it.key(), it.value());
                continue;
            }
            if (m_reusedIds.contains(it.key())) {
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
                // A video whose expiry was withdrawn loses its download.
                if (video->hasNoExpiry() && !knownVideo->hasNoExpiry()) {
                    video->ZMVPath.clear();
                    video->hidden = false;
                    lostDownloads.append(video->fileId);
                }
            }
            m_library.erase(known);
            result.insert(it.key(), course);
        }
        // Courses the reply no longer lists; a course listed again is no
        // longer due for deletion.
        for (auto it = m_library.constBegin(); it != m_library.constEnd(); ++it)
            m_vanished.insert(it.key(), it.value());
        for (auto it = result.constBegin(); it != result.constEnd(); ++it)
            m_vanished.remove(it.key());
        m_library.swap(result);
        m_received.clear();
        m_reusedIds.clear();
    }

    if (lostDownloads.isEmpty())
        return;
    const QString user = userId();
    BatchWriter writer(m_stop);
    QSqlQuery query(writer.database());
    query.prepare(QStringLiteral("UPDATE `videos` SET ZMVPath = :ZMVPath, hidden = :hidden WHERE fileId = :fileId AND id_user = :id_user"));
    for (quint32 fileId : lostDownloads) {
        if (!writer.next())
            break;
        query.bindValue(QStringLiteral(":ZMVPath"), QString(QLatin1String("")));
        query.bindValue(QStringLiteral(":hidden"), false);
        query.bindValue(QStringLiteral(":fileId"), fileId);
        query.bindValue(QStringLiteral(":id_user"), user);
        if (!query.exec())
            qDebug() << "ERROR = " << query.lastError().text();
    }
}

// ---------------------------------------------------------------- database side

void ZMVPurchaseVideoManager::ensureIndexes()
{
    if (m_indexesReady.load())
        return;
    static const char *const statements[] = {
        "CREATE INDEX IF NOT EXISTS purchases_user_id ON purchases (id_user, id)",
        "CREATE INDEX IF NOT EXISTS videos_user_file ON videos (id_user, fileId)",
        "CREATE INDEX IF NOT EXISTS authors_user_id ON authors (id_user, id)",
        "CREATE INDEX IF NOT EXISTS softwares_id ON softwares (id)",
        "CREATE INDEX IF NOT EXISTS user_software_software ON user_software (id_software, id_user)",
        nullptr
    };
    QMutexLocker locker(&databaseMutex());
    QSqlDatabase db = threadDatabase();
    if (!db.isOpen())
        return;
    bool done = true;
    for (int i = 0; statements[i]; ++i) {
        QSqlQuery query(db);
        done = query.exec(QLatin1String(statements[i])) && done;
    }
    m_indexesReady = done;
}

void ZMVPurchaseVideoManager::loadFromDatabase()
{
    // A library read from the tables lacks what only replies carry: courses
    // of the next reply are then read afresh, not taken over.
    if (QThread::currentThread() != this)
        ++m_outsideLoads;
    ensureIndexes();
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
        if (query.exec() && query.next()) {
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
                                 " ORDER BY fileId LIMIT %1").arg(LoadChunkRows);
        for (;;) {
            int rows = 0;
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(sql);
            query.bindValue(QStringLiteral(":id_user"), user);
            query.bindValue(QStringLiteral(":last"), lastFileId);
            if (!query.exec())
                break;
            while (query.next()) {
                ++rows;
                ZMVVideoFile video;
                video.fromQuery(query);
                lastFileId = video.fileId;
                if (!videos.contains(video.fileId))
                    videos.insert(video.fileId, video);
            }
            if (rows < LoadChunkRows)
                break;
        }
    }

    QMap<qint32, ZMVPurchase> library;
    {
        qint64 lastRow = 0;
        const QString sql = QStringLiteral("SELECT ") + QLatin1String(ZMVPurchase::purchaseColumns())
                + QStringLiteral(", rowid FROM purchases WHERE id_user = :id_user AND rowid > :last"
                                 " ORDER BY rowid LIMIT %1").arg(LoadChunkRows);
        for (;;) {
            int rows = 0;
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(sql);
            query.bindValue(QStringLiteral(":id_user"), user);
            query.bindValue(QStringLiteral(":last"), lastRow);
            if (!query.exec())
                break;
            while (query.next()) {
                ++rows;
                lastRow = query.value(24).toLongLong();
                ZMVPurchase course;
                course.fromQuery(query, videos);
                library.insert(qint32(course.id), course);
            }
            if (rows < LoadChunkRows)
                break;
        }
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
        if (query.exec()) {
            while (query.next()) {
                ZMVAuthor author;
                author.fromQuery(query);
                authors.insert(qint32(author.id), author);
            }
        }
        QSqlQuery softwareQuery(db);
        softwareQuery.setForwardOnly(true);
        if (softwareQuery.exec(QStringLiteral("SELECT ") + QLatin1String(ZMVSoftware::softwareColumns())
                               + QStringLiteral(" FROM softwares"))) {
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
}

void ZMVPurchaseVideoManager::writeToDatabase()
{
    if (m_stop.load())
        return;
    QMap<qint32, ZMVPurchase> library;
    QMap<qint32, ZMVAuthor> authors;
    QMap<qint32, ZMVSoftware> softwares;
    QMap<qint32, ZMVPurchase> vanished;
    QString credits;
    {
        QMutexLocker locker(&m_dataMutex);
        library = m_library;
        authors = m_authors;
        softwares = m_softwares;
        vanished = m_vanished;
        credits = m_credits;
    }
    const QString user = userId();
    ensureIndexes();

    // A course whose text and rated flag are those of its last writing by
    // this manager has its rows already.
    QList<const ZMVPurchase *> courses;
    QHash<qint32, QByteArray> stamps;
    for (auto it = library.constBegin(); it != library.constEnd(); ++it) {
        QByteArray stamp = m_hashById.value(it.key());
        if (!stamp.isEmpty()) {
            stamp += it->commented ? '1' : '0';
            if (m_written.value(it.key()) == stamp)
                continue;
            stamps.insert(it.key(), stamp);
        }
        courses.append(&it.value());
    }

    // The user's rows, read up front in place of one query per course and
    // per video.
    QSet<qint32> storedCourses;
    QSet<quint32> storedVideos;
    if (!courses.isEmpty()) {
        QSqlDatabase db = threadDatabase();
        const auto readIds = [&](const QString &sql, auto &ids) {
            qint64 last = std::numeric_limits<qint32>::min() - qint64(1);
            for (;;) {
                if (m_stop.load())
                    return false;
                QMutexLocker locker(&databaseMutex());
                QSqlQuery query(db);
                query.setForwardOnly(true);
                query.prepare(sql);
                query.bindValue(0, user);
                query.bindValue(1, last);
                if (!query.exec())
                    return false;
                int rows = 0;
                while (query.next()) {
                    ++rows;
                    last = query.value(0).toLongLong();
                    ids.insert(typename std::decay_t<decltype(ids)>::value_type(last));
                }
                if (rows < LoadChunkRows * 5)
                    return true;
            }
        };
        const QString limit = QStringLiteral(" LIMIT %1").arg(LoadChunkRows * 5);
        if (!readIds(QStringLiteral("SELECT id FROM purchases WHERE id_user = ? AND id > ? ORDER BY id") + limit, storedCourses)
            || !readIds(QStringLiteral("SELECT fileId FROM videos WHERE id_user = ? AND fileId > ? ORDER BY fileId") + limit, storedVideos))
            return;
    }

    BatchWriter writer(m_stop);
    QSqlDatabase db = writer.database();
    const auto idUser = QStringLiteral(":id_user");

    QSqlQuery updateCourse(db);
    updateCourse.prepare(QStringLiteral(
        "UPDATE `purchases` SET pack = :pack, title = :title, fid = :fid, descr = :descr, date = :date, "
        "nbComments = :nbComments, nbStars = :nbStars, thumbnail = :thumbnail, largeThumbnail = :largeThumbnail, "
        "smallThumbnail = :smallThumbnail, url = :url, duration = :duration, auteurIDs = :auteurIDs, "
        "attachmentURL = :attachmentURL, sofwareIDs = :sofwareIDs, sofwares = :sofwares, files = :files, "
        "categories = :categories, purchaseDate = :purchaseDate, commented = :commented "
        "WHERE id = :id AND id_user = :id_user"));
    QSqlQuery insertCourse(db);
    insertCourse.prepare(QStringLiteral(
        "INSERT INTO purchases (id_user, id, pack, title, fid, descr, date, previousPrice, nbComments, nbStars, "
        "price, categories, sofwares, thumbnail, largeThumbnail, smallThumbnail, url, duration, auteurIDs, "
        "attachmentURL, sofwareIDs, files, purchaseDate, commented) VALUES (:id_user, :id, :pack, :title, :fid, "
        ":descr, :date, :previousPrice, :nbComments, :nbStars, :price, :categories, :sofwares, :thumbnail, "
        ":largeThumbnail, :smallThumbnail, :url, :duration, :auteurIDs, :attachmentURL, :sofwareIDs, :files, "
        ":purchaseDate, :commented)"));
    QSqlQuery updateVideo(db);
    updateVideo.prepare(QStringLiteral(
        "UPDATE `videos` SET duration = :duration, expiryDate = :expiryDate, title = :title, "
        "largeThumbnail = :largeThumbnail, smallThumbnail = :smallThumbnail, thumbnail = :thumbnail, "
        "zel_url = :zel_url, last_update = :last_update, t_chapter = :t_chapter, n_chapter = :n_chapter, "
        "width = :width, height = :height, `order` = :order WHERE fileId = :fileId AND id_user = :id_user"));
    QSqlQuery insertVideo(db);
    insertVideo.prepare(QStringLiteral(
        "INSERT INTO videos (id_user, fileId, zel, id, duration, expiryDate, title, largeThumbnail, "
        "smallThumbnail, thumbnail, zel_url, ZMVPath, alreadySeen, hidden, last_update, t_chapter, n_chapter, "
        "width, height, `order`) VALUES (:id_user, :fileId, :zel, :id, :duration, :expiryDate, :title, "
        ":largeThumbnail, :smallThumbnail, :thumbnail, :zel_url, :ZMVPath, :alreadySeen, :hidden, "
        ":last_update, :t_chapter, :n_chapter, :width, :height, :order)"));

    // 1 and 2: each course, then its videos; a row of the user is updated,
    // a missing one inserted. Prices and the local columns of a video are
    // written by the insertion only.
    for (const ZMVPurchase *coursePointer : std::as_const(courses)) {
        const ZMVPurchase &course = *coursePointer;
        const QString files = joinFileIds(course.files);
        const QString auteurIDs = joinIds(course.auteurIDs);
        const QString sofwareIDs = joinIds(course.softwareIDs);
        const QString commented = course.commented ? QStringLiteral("1") : QStringLiteral("0");
        auto bindCommon = [&](QSqlQuery &query) {
            query.bindValue(QStringLiteral(":id"), course.id);
            query.bindValue(idUser, user);
            query.bindValue(QStringLiteral(":pack"), course.pack);
            query.bindValue(QStringLiteral(":title"), course.title);
            query.bindValue(QStringLiteral(":fid"), course.fid);
            query.bindValue(QStringLiteral(":descr"), course.descr);
            query.bindValue(QStringLiteral(":date"), dateToStored(course.date));
            query.bindValue(QStringLiteral(":nbComments"), course.nbComments);
            query.bindValue(QStringLiteral(":nbStars"), course.nbStars);
            query.bindValue(QStringLiteral(":thumbnail"), course.thumbnail);
            query.bindValue(QStringLiteral(":largeThumbnail"), course.largeThumbnail);
            query.bindValue(QStringLiteral(":smallThumbnail"), course.smallThumbnail);
            query.bindValue(QStringLiteral(":url"), course.url);
            query.bindValue(QStringLiteral(":duration"), course.duration);
            query.bindValue(QStringLiteral(":auteurIDs"), auteurIDs);
            query.bindValue(QStringLiteral(":attachmentURL"), course.attachmentURL);
            query.bindValue(QStringLiteral(":sofwareIDs"), sofwareIDs);
            query.bindValue(QStringLiteral(":sofwares"), course.softwares);
            query.bindValue(QStringLiteral(":files"), files);
            query.bindValue(QStringLiteral(":categories"), course.categories);
            query.bindValue(QStringLiteral(":purchaseDate"), dateToStored(course.purchaseDate));
            query.bindValue(QStringLiteral(":commented"), commented);
        };
        if (!writer.next())
            return;
        bool complete = true;
        if (storedCourses.contains(qint32(course.id))) {
            bindCommon(updateCourse);
            complete = updateCourse.exec();
        } else {
            bindCommon(insertCourse);
            insertCourse.bindValue(QStringLiteral(":previousPrice"), course.previousPrice);
            insertCourse.bindValue(QStringLiteral(":price"), course.price);
            complete = insertCourse.exec();
            if (complete)
                storedCourses.insert(qint32(course.id));
        }

        for (const ZMVVideoFile &video : course.files) {
            auto bindVideo = [&](QSqlQuery &query) {
                query.bindValue(idUser, user);
                query.bindValue(QStringLiteral(":fileId"), video.fileId);
                query.bindValue(QStringLiteral(":duration"), video.duration);
                query.bindValue(QStringLiteral(":expiryDate"), dateToStored(video.expiryDate));
                query.bindValue(QStringLiteral(":title"), video.title);
                query.bindValue(QStringLiteral(":largeThumbnail"), video.largeThumbnail);
                query.bindValue(QStringLiteral(":smallThumbnail"), video.smallThumbnail);
                query.bindValue(QStringLiteral(":thumbnail"), video.thumbnail);
                query.bindValue(QStringLiteral(":zel_url"), video.zel_url);
                query.bindValue(QStringLiteral(":last_update"), video.last_update);
                query.bindValue(QStringLiteral(":t_chapter"), video.t_chapter);
                query.bindValue(QStringLiteral(":n_chapter"), video.n_chapter);
                query.bindValue(QStringLiteral(":width"), video.width);
                query.bindValue(QStringLiteral(":height"), video.height);
                query.bindValue(QStringLiteral(":order"), video.order);
            };
            if (!writer.next())
                return;
            if (storedVideos.contains(video.fileId)) {
                bindVideo(updateVideo);
                complete = updateVideo.exec() && complete;
                continue;
            }
            bindVideo(insertVideo);
            insertVideo.bindValue(QStringLiteral(":zel"), video.zel);
            insertVideo.bindValue(QStringLiteral(":id"), video.id);
            insertVideo.bindValue(QStringLiteral(":ZMVPath"), video.ZMVPath);
            insertVideo.bindValue(QStringLiteral(":alreadySeen"), video.alreadySeen);
            insertVideo.bindValue(QStringLiteral(":hidden"), video.hidden);
            if (insertVideo.exec())
                storedVideos.insert(video.fileId);
            else
                complete = false;
        }
        const QByteArray stamp = stamps.value(qint32(course.id));
        if (complete && !stamp.isEmpty())
            m_written.insert(qint32(course.id), stamp);
        else
            m_written.remove(qint32(course.id));
    }

    // 3: authors with an avatar.
    QSqlQuery updateAuthor(db);
    updateAuthor.prepare(QStringLiteral(
        "UPDATE authors SET pseudo = :pseudo, avatar = :avatar, bio = :bio, url_avatar = :url_avatar, "
        "url_profile = :url_profile, isFan = :isFan WHERE id = :id AND id_user = :id_user"));
    QSqlQuery insertAuthor(db);
    insertAuthor.prepare(QStringLiteral(
        "INSERT INTO authors (id, pseudo, avatar, bio, url_avatar, url_profile, isFan, id_user) "
        "VALUES (:id, :pseudo, :avatar, :bio, :url_avatar, :url_profile, :isFan, :id_user)"));
    for (const ZMVAuthor &author : std::as_const(authors)) {
        if (author.avatar.trimmed().isEmpty())
            continue;
        auto bindAuthor = [&](QSqlQuery &query) {
            query.bindValue(QStringLiteral(":id"), author.id);
            query.bindValue(QStringLiteral(":pseudo"), author.pseudo);
            query.bindValue(QStringLiteral(":avatar"), author.avatar);
            query.bindValue(QStringLiteral(":bio"), author.bio);
            query.bindValue(QStringLiteral(":url_avatar"), author.url_avatar);
            query.bindValue(QStringLiteral(":url_profile"), author.url_profile);
            query.bindValue(QStringLiteral(":isFan"), author.isFan);
            query.bindValue(idUser, user);
        };
        if (!writer.next())
            return;
        bindAuthor(updateAuthor);
        if (updateAuthor.exec() && updateAuthor.numRowsAffected() > 0)
            continue;
        if (!writer.next())
            return;
        bindAuthor(insertAuthor);
        insertAuthor.exec();
    }

    // 4: softwares, shared by the users of the database, and this user's
    // subscriptions.
    QSqlQuery deleteSoftware(db);
    deleteSoftware.prepare(QStringLiteral("DELETE FROM softwares WHERE id = :id"));
    QSqlQuery insertSoftware(db);
    insertSoftware.prepare(QStringLiteral("INSERT INTO softwares (id, name, thumbnail, url) VALUES (:id, :name, :thumbnail, :url)"));
    QSqlQuery deleteSubscription(db);
    deleteSubscription.prepare(QStringLiteral("DELETE FROM `user_software` WHERE id_software = :id_software"));
    QSqlQuery insertSubscription(db);
    insertSubscription.prepare(QStringLiteral("INSERT INTO `user_software`(id_user, id_software, suscribed) VALUES(:id_user, :id_software, :suscribed)"));
    for (const ZMVSoftware &software : std::as_const(softwares)) {
        if (!writer.next())
            return;
        deleteSoftware.bindValue(QStringLiteral(":id"), software.id);
        deleteSoftware.exec();
        if (!writer.next())
            return;
        insertSoftware.bindValue(QStringLiteral(":id"), software.id);
        insertSoftware.bindValue(QStringLiteral(":name"), software.name);
        insertSoftware.bindValue(QStringLiteral(":thumbnail"), software.thumbnail);
        insertSoftware.bindValue(QStringLiteral(":url"), software.url);
        insertSoftware.exec();
        if (!writer.next())
            return;
        deleteSubscription.bindValue(QStringLiteral(":id_software"), software.id);
        deleteSubscription.exec();
        if (!writer.next())
            return;
        insertSubscription.bindValue(idUser, user);
        insertSubscription.bindValue(QStringLiteral(":id_software"), software.id);
        insertSubscription.bindValue(QStringLiteral(":suscribed"), software.suscribed);
        insertSubscription.exec();
    }

    // 5: the credits.
    if (!writer.next())
        return;
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE `users` SET credits = :credits WHERE id_zel_user = :id_user"));
        query.bindValue(QStringLiteral(":credits"), credits);
        query.bindValue(idUser, user);
        query.exec();
    }

    // 6: the vanished courses and their videos.
    QSqlQuery deleteCourse(db);
    deleteCourse.prepare(QStringLiteral("DELETE FROM `purchases` WHERE id_user = :id_user AND id = :id"));
    QSqlQuery deleteVideo(db);
    deleteVideo.prepare(QStringLiteral("DELETE FROM `videos` WHERE id_user = :id_user AND fileId = :fileId"));
    QList<qint32> deleted;
    for (auto it = vanished.constBegin(); it != vanished.constEnd(); ++it) {
        if (!writer.next())
            break;
        deleteCourse.bindValue(idUser, user);
        deleteCourse.bindValue(QStringLiteral(":id"), it->id);
        deleteCourse.exec();
        bool complete = true;
        for (const ZMVVideoFile &video : it->files) {
            if (!writer.next()) {
                complete = false;
                break;
            }
            deleteVideo.bindValue(idUser, user);
            deleteVideo.bindValue(QStringLiteral(":fileId"), video.fileId);
            deleteVideo.exec();
        }
        m_written.remove(it.key());
        if (!complete)
            break;
        deleted.append(it.key());
    }
    writer.finish();

    QMutexLocker locker(&m_dataMutex);
    for (qint32 id : std::as_const(deleted))
        m_vanished.remove(id);
    m_figures.batches = writer.batches();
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
                       {QStringLiteral(":id_user"), user}});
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
                       {QStringLiteral(":id_user"), user}});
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
                       {QStringLiteral(":id_user"), user}});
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
                       {QStringLiteral(":id_user"), user}});
    emit databaseUpdated();
}

void ZMVPurchaseVideoManager::setSubscribed(quint32 idSoftware, bool subscribed)
{
    {
        QMutexLocker locker(&m_dataMutex);
        auto software = m_softwares.find(qint32(idSoftware));
        if (software != m_softwares.end())
            software->suscribed = subscribed;
    }
    const QString user = userId();
    updateLibraryRows(QStringLiteral("UPDATE `user_software` SET suscribed = :suscribed WHERE id_user = :id_user AND id_software = :id_software"),
                      {{QStringLiteral(":suscribed"), subscribed ? 1 : 0},
                       {QStringLiteral(":id_user"), user},
                       {QStringLiteral(":id_software"), idSoftware}});
    emit databaseUpdated();
}
