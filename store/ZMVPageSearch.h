#pragma once
#include <QMap>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include "IZMVPage.h"
#include "ZMVPurchase.h"

class ZMVDialog;
class ZMVHTTPRequest;
class ZMVLoadingFrame;
class ZMVOpacityAnimation;
class ZMVPaginationWidget;
class ZMVPreviewPlayer;
class ZMVPurchaser;
namespace Ui { class ZMVPageSearch; }

// Search page: matches among the user's own courses first, then the store's
// results, ten rows per page.
class ZMVPageSearch : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    struct SearchState
    {
        QString query;
        int itemCount = 0;
        QList<ZMVMivo> lastServerResults;
        QList<ZMVMivo> libraryResults;
        // The store's number of matches, once the first reply has set the bar up.
        int storeTotal = 0;
        bool counted = false;
    };

    explicit ZMVPageSearch(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageSearch() override;

    void preview(QString previewUrl, int width, int height);
    void buy(ZMVMivo course);
    void showConnectionDialog();

    // The owned courses with a downloaded video whose title holds every word of the query.
    static QList<ZMVMivo> searchLibrary(const QString &query, const QMap<qint32, ZMVPurchase> &purchases);

    Ui::ZMVPageSearch *form() const { return ui; }
    ZMVPaginationWidget *pagination() const { return paginationBar; }
    const SearchState *search() const { return currentSearch; }
    int offset() const { return currentOffset; }

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;
    void newSearch(QString request);

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private slots:
    void onErrorRequest(QNetworkReply::NetworkError error, QString text);
    void onSuccessRequest(QString data);
    void changePage(int first, int last);
    void onPurchased(ZMVMivo course);
    void onGotoPageDownload();

private:
    void requestResults(int start, int limit);
    void showResults();
    void showNoResult();
    void setSearchBoxEnabled(bool enabled);
    void releaseRequest();

    Ui::ZMVPageSearch *ui;
    QPointer<ZMVLoadingFrame> loadingFrame;
    QWidget *m_parentPage;
    SearchState *currentSearch = nullptr;
    QPointer<ZMVHTTPRequest> request;
    ZMVPaginationWidget *paginationBar = nullptr;
    ZMVOpacityAnimation *fadeAnimation = nullptr;
    QMap<int, QList<ZMVMivo>> pageCache;
    int currentOffset = 0;
    QPointer<ZMVPurchaser> purchaser;
    QPointer<ZMVPreviewPlayer> previewPlayer;
    QPointer<ZMVDialog> connectionDialog;
    // Courses bought from this page, shown as bought before the library lists them.
    QSet<quint32> boughtHere;
};
