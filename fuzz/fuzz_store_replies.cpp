// Replies of the store's web service as the pages read them: the first byte
// picks the reader (search results, a course list, the FAQ, the purchase
// popup's balance and purchase answers), the rest is the reply body.
#include <QApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSqlQuery>

#include <algorithm>

#include "FuzzEnvironment.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVPageHelp.h"
#include "ZMVPageNews.h"
#include "ZMVPageSearch.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVPurchaser.h"
#include "ZMVScrambler.h"

namespace {

struct Pages
{
    ZMVPageSearch *search = nullptr;
    ZMVPageNews *news = nullptr;
    ZMVPageHelp *help = nullptr;
    ZMVPurchaser *purchaser = nullptr;
};

Pages *pages = nullptr;

void deliver(QObject *target, const char *slot, const QString &text)
{
    const bool called = QMetaObject::invokeMethod(target, slot, Qt::DirectConnection, Q_ARG(QString, text));
    if (!called)
        std::abort(); // the reader was renamed: the target must follow
}

// Runs the event loop until no request of the program is under way, so that
// none is left to the network thread when the run ends with exit().
void settleRequests()
{
    QNetworkAccessManager *network = ZMVHTTPRequest::networkManager();
    const QDeadlineTimer deadline(5000);
    for (;;) {
        const QList<QNetworkReply *> replies = network->findChildren<QNetworkReply *>();
        const bool busy = std::any_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isRunning(); });
        if (!busy || deadline.hasExpired())
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzenv::privateHome();
    // Never destroyed: the run ends with exit(), after the database's own statics are gone.
    new QApplication(*argc, *argv);
    // Every request goes to a proxy on a closed port of loopback: the image
    // addresses a fuzzed reply names are never looked up nor reached.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    initFoldersAndSettings();
    reloadLanguageTable();
    setSelectedLanguage(0);
    if (!openDatabase())
        std::abort();
    const QString userId = scrambleText(QStringLiteral("1001"));
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("INSERT INTO `users` (login, email, id_zel_user) VALUES ('demo', 'demo@localstore.test', :id)"));
        query.bindValue(QStringLiteral(":id"), userId);
        query.exec();
    }
    ZMVHTTPRequest::setLogin(QStringLiteral("demo"));
    ZMVHTTPRequest::setPassword(QStringLiteral("demo1234"));
    ZMVPurchaseVideoManager::setUser(userId);
    ZMVAsynchronousSender::create();

    pages = new Pages;
    pages->search = new ZMVPageSearch;
    pages->search->newSearch(QStringLiteral("calques"));
    pages->news = new ZMVPageNews;
    pages->help = new ZMVPageHelp;
    pages->purchaser = new ZMVPurchaser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = fuzzenv::replyText(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        deliver(pages->search, "onSuccessRequest", text);
        break;
    case 1:
        deliver(pages->news, "onUpdateSucceeded", text);
        break;
    case 2:
        deliver(pages->help, "onSuccessRequest", text);
        break;
    case 3:
        deliver(pages->purchaser, "onGetCreditsSucceed", text);
        break;
    default:
        deliver(pages->purchaser, "onPurchaseSucceed", text);
        break;
    }
    // Deferred deletions and queued repaints of what the reply built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    settleRequests();
    return 0;
}
