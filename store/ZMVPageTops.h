#pragma once
#include <QMap>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QWidget>
#include "ZMVPurchase.h"

class QLayout;
class ZMVHTTPRequest;
class ZMVLoadingFrame;
class ZMVPreviewPlayer;
class ZMVPurchaser;
namespace Ui { class ZMVPageTopMonth; }

// Common base of the store list pages: fetches one list of courses from the
// web service, keeps the last reply in the `tops` table for offline use, and
// carries the row actions every list shares (preview and purchase). The
// derived page builds the rows.
class ZMVPageTops : public QWidget
{
    Q_OBJECT
public:
    ZMVPageTops(const QString &listName, QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageTops() override;

    // Empties a row layout; the row widgets are deleted once the event that
    // started the rebuild (a click on one of them) has been handled. While a
    // row's popup is open (RowGuard), the rows taken out are only hidden and
    // kept until the last popup has closed.
    static void clearLayout(QLayout *layout);

    // Held by a row's handler around the popup it runs: a page rebuilt
    // meanwhile (a synchronisation, a purchase) keeps the old rows alive, so
    // the handler may go on with its row once the popup has closed.
    class RowGuard
    {
    public:
        RowGuard();
        ~RowGuard();
        RowGuard(const RowGuard &) = delete;
        RowGuard &operator=(const RowGuard &) = delete;
    };
    // Rows kept for an open popup (for tests).
    static int heldRowCount();
    // The program's main window, or the given widget's window when none exists.
    static QWidget *mainWindow(QWidget *fallback);
    // Opens an address in the desktop's browser when it is an http or https link.
    static bool openWebLink(const QString &address);
    static bool isOnline();

    const QList<ZMVMivo> &courses() const { return courseList; }
    const QString &name() const { return listName; }
    bool isLoaded() const { return loaded; }

    virtual void onPurchasedMivo(ZMVMivo course);
    virtual void gotoDownloads();
    virtual void updateList();
    virtual void startLoading();
    virtual void stopLoading();
    virtual void showEmpty() = 0;
    virtual void hideEmpty() = 0;
    virtual void display() = 0;
    virtual void preview(ZMVMivo course);
    virtual void buy(ZMVMivo course);
    virtual void removeMivo(ZMVMivo course);

protected slots:
    void onUpdateSucceeded(QString text);
    void onUpdateFailed(QNetworkReply::NetworkError error, QString text);
    void slotPurchased(ZMVMivo course);
    void slotGotoPageDownload();

protected:
    enum RowLayout { TopRows, NewsRows, PromoRows, FaveRows };
    // Shared by the derived pages, which own the form.
    void setupListForm(Ui::ZMVPageTopMonth *form);
    void showOfflineNotice();
    void hideNotice();
    // Rows for the courses first..last (clamped to the list) in one layout.
    void buildRows(RowLayout layout, int first, int last);

    void loadCache();
    void requestList();
    void parseList(const QString &text);

    QList<ZMVMivo> courseList;
    QMap<int, ZMVMivo> boughtHere;
    QString listName;
    QPointer<ZMVLoadingFrame> loadingFrame;
    bool loaded = false;
    bool shown = false;
    QPointer<ZMVHTTPRequest> request;
    QPointer<ZMVPreviewPlayer> previewPlayer;
    QWidget *connectionPanel = nullptr;
    QPointer<ZMVPurchaser> purchaser;
    Ui::ZMVPageTopMonth *listForm = nullptr;
};
