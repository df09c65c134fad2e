#include "ZMVAsynchronousSender.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPurchaseVideoManager.h"

namespace {
ZMVAsynchronousSender *g_instance = nullptr;

bool isIdle(const QVariantMap &current) { return current.isEmpty(); }
} // namespace

ZMVAsynchronousSender::ZMVAsynchronousSender(QObject *parent) : QObject(parent)
{
    g_instance = this;
    loadQueue();
    m_request = new ZMVHTTPRequest(this);
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVAsynchronousSender::onUpdateSucceeded);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVAsynchronousSender::onUpdateFailed);
    // Entries left from an earlier run go out at once.
    if (queuedCount() > 0)
        sendNext();
}

ZMVAsynchronousSender::~ZMVAsynchronousSender()
{
    if (g_instance == this)
        g_instance = nullptr;
}

ZMVAsynchronousSender *ZMVAsynchronousSender::instance() { return g_instance; }

void ZMVAsynchronousSender::create()
{
    if (!g_instance) {
        new ZMVAsynchronousSender;
        return;
    }
    // A new sign-in (another user, or the same one after a sign-out) loads
    // the queue again for whoever is signed in now.
    ZMVAsynchronousSender *sender = g_instance;
    if (sender->m_loaded && sender->m_loadedUser == currentUser()
        && sender->m_loadedLogin == ZMVHTTPRequest::login())
        return;
    sender->loadQueue();
    sender->sendNextIfIdle();
}

QString ZMVAsynchronousSender::currentUser()
{
    return ZMVPurchaseVideoManager::currentUserId();
}

void ZMVAsynchronousSender::enqueue(const QString &address, const QVariantMap &fields)
{
    create();
    ZMVAsynchronousSender *sender = g_instance;
    const QString userId = currentUser();
    const QString data = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact));
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("INSERT INTO `to_send`(id_user, url, data) VALUES(:id_user, :url, :data)"));
        query.bindValue(QStringLiteral(":id_user"), userId);
        query.bindValue(QStringLiteral(":url"), address);
        query.bindValue(QStringLiteral(":data"), data);
        execChecked(query, "queueing a request to send");
    }
    sender->loadQueue();
    bool onlyTheNewOne = false;
    {
        QMutexLocker locker(&sender->m_queueLock);
        onlyTheNewOne = sender->m_queue.size() == 1;
    }
    // Otherwise the new entry waits behind the one in flight, or with older
    // entries that failed, until the next success or the connection's return.
    if (onlyTheNewOne && isIdle(sender->m_current))
        sender->sendNext();
}

void ZMVAsynchronousSender::flush()
{
    if (!g_instance)
        return;
    // Entries whose post failed while offline left the queue in memory but
    // stay stored: take them back when the connection returns, so a single
    // failed message does not wait for the next one or the next start.
    if (isIdle(g_instance->m_current))
        g_instance->loadQueue();
    g_instance->sendNextIfIdle();
}

void ZMVAsynchronousSender::sendNextIfIdle()
{
    if (!isIdle(m_current) || queuedCount() == 0)
        return;
    sendNext();
}

void ZMVAsynchronousSender::loadQueue()
{
    const QString userId = currentUser();
    QList<QVariantMap> entries;
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("SELECT rowid, url, data FROM `to_send` WHERE id_user = :id_user ORDER BY rowid"));
        query.bindValue(QStringLiteral(":id_user"), userId);
        if (execChecked(query, "reading the requests to send")) {
            while (query.next()) {
                QVariantMap entry;
                entry.insert(QStringLiteral("id"), query.value(0));
                entry.insert(QStringLiteral("url"), query.value(1).toString());
                entry.insert(QStringLiteral("data"), query.value(2).toString());
                entry.insert(QStringLiteral("user"), userId);
                entries << entry;
            }
        }
    }
    const QVariant inFlight = m_current.value(QStringLiteral("id"));
    QMutexLocker locker(&m_queueLock);
    m_queue.clear();
    for (const QVariantMap &entry : entries) {
        // The entry being sent is not queued a second time.
        if (inFlight.isValid() && entry.value(QStringLiteral("id")) == inFlight)
            continue;
        m_queue << entry;
    }
    m_loadedUser = userId;
    m_loadedLogin = ZMVHTTPRequest::login();
    m_loaded = true;
}

// Posts carry the authorisation of whoever is signed in at that moment: an
// entry goes out only when that is still the user who queued it.
bool ZMVAsynchronousSender::mayPost(const QVariantMap &entry) const
{
    const QString owner = entry.value(QStringLiteral("user")).toString();
    return !owner.isEmpty() && owner == currentUser() && m_loaded && m_loadedUser == owner
           && m_loadedLogin == ZMVHTTPRequest::login();
}

void ZMVAsynchronousSender::sendNext()
{
    QVariantMap entry;
    {
        QMutexLocker locker(&m_queueLock);
        if (m_queue.isEmpty())
            return;
        entry = m_queue.takeFirst();
        if (!mayPost(entry)) {
            // The user changed since the loading: the rest stays in the table
            // until that user's next loading.
            m_queue.clear();
            m_loaded = false;
            return;
        }
    }
    m_current = entry;

    // A stored text that is not a JSON object is posted with no fields.
    const QJsonDocument document =
        QJsonDocument::fromJson(entry.value(QStringLiteral("data")).toString().toUtf8());
    const QVariantMap fields = document.isObject() ? document.object().toVariantMap() : QVariantMap();
    m_request->post(entry.value(QStringLiteral("url")).toString(), fields);
}

void ZMVAsynchronousSender::onUpdateSucceeded(QString)
{
    const QVariant id = m_current.value(QStringLiteral("id"));
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("DELETE FROM `to_send` WHERE rowid = :id"));
        query.bindValue(QStringLiteral(":id"), id);
        execChecked(query, "removing a sent request");
    }
    m_current.clear();
    if (queuedCount() > 0)
        sendNext();
}

void ZMVAsynchronousSender::onUpdateFailed(QNetworkReply::NetworkError, QString)
{
    // The row stays; it comes back into the queue at the next loading.
    m_current.clear();
    if (queuedCount() > 0)
        sendNext();
}

bool ZMVAsynchronousSender::isSending() const { return !isIdle(m_current); }

int ZMVAsynchronousSender::queuedCount()
{
    QMutexLocker locker(&m_queueLock);
    return m_queue.size();
}
