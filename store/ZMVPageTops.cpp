/*
 * Loads a named list of courses, from the stored reply at construction and from the web service in
 * updateList(), and hands it to the derived page through display() or showEmpty(). It also runs
 * previews and purchases for the rows and provides the row-building helpers. Rows may be rebuilt
 * while a popup opened by one of them is still running, so clearLayout() and RowGuard share a
 * process-wide count and list that delay their deletion.
 */
#include "ZMVPageTops.h"
#include "ZMVWebLink.h"

#include <QLayout>
#include <QUrl>
#include <utility>

#include "ZMVStoreListCache.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVLoadingFrame.h"
#include "ZMVMainWindow.h"
#include "ZMVPreviewPlayer.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVPurchaser.h"
#include "ZMVTopItem.h"
#include "ui_UIConnection.h"
#include "ui_ZMVPageTopMonth.h"

ZMVPageTops::ZMVPageTops(const QString &name, QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), listName(name)
{
    connectionPanel = new QWidget(this);
    connectionPanel->hide();
    Ui::UIConnection connectionForm;
    connectionForm.setupUi(connectionPanel);
    // Filled here so that courses from an earlier reply are at hand if the first updateList() runs
    // offline.
    loadCache();
}

ZMVPageTops::~ZMVPageTops()
{
    delete purchaser.data();
    delete previewPlayer.data();
}

namespace {
// Number of guards alive across all pages. It is a plain int, so guards belong on the GUI thread,
// like the widgets they protect.
int rowGuards = 0;
// Rows waiting for the last guard to go. QPointer entries turn null if a page destroys its rows
// first.
QList<QPointer<QWidget>> &heldRows()
{
    static QList<QPointer<QWidget>> rows;
    return rows;
}
} // namespace

ZMVPageTops::RowGuard::RowGuard()
{
    ++rowGuards;
}

ZMVPageTops::RowGuard::~RowGuard()
{
    // Guards nest: with two alive, the inner one brings the count to 1 and leaves the rows for the
    // outer one.
    if (--rowGuards > 0)
        return;
    // Deferred from the loop that runs the handler: the rows go once it
    // has returned.
    const QList<QPointer<QWidget>> rows = std::exchange(heldRows(), {});
    for (const QPointer<QWidget> &row : rows)
        if (row)
            row->deleteLater();
}

int ZMVPageTops::heldRowCount()
{
    return int(heldRows().size());
}

void ZMVPageTops::clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (layout->count() > 0) {
        // takeAt() hands over the item but not the widget it manages, so the two are disposed of
        // separately. Spacers have no widget.
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // Deletion comes later, so the row is hidden now to keep it from showing beside its
            // replacements.
            widget->hide();
            // A deferred deletion asked for inside a popup's loop would run
            // in that loop, under the handler that opened the popup.
            if (rowGuards > 0)
                heldRows().append(widget);
            else
                widget->deleteLater();
        }
        delete item;
    }
}

QWidget *ZMVPageTops::mainWindow(QWidget *fallback)
{
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        return window;
    return fallback ? fallback->window() : nullptr;
}

bool ZMVPageTops::openWebLink(const QString &address)
{
    return ZMVWebLink::open(address);
}

bool ZMVPageTops::isOnline()
{
    return ZMVPurchaseVideoManager::instance()->isOnline();
}

void ZMVPageTops::loadCache()
{
    if (const auto cached = ZMVStoreListCache::cached(listName))
        parseList(*cached);
}

// Does nothing once a non-empty list has arrived from the service. Online, the cached courses are
// dropped and requested afresh; offline, they are displayed once, and shown prevents a rebuild on
// later calls.
void ZMVPageTops::updateList()
{
    if (loaded)
        return;
    if (isOnline()) {
        courseList.clear();
        startLoading();
        requestList();
    } else if (courseList.isEmpty()) {
        showEmpty();
    } else if (!shown) {
        shown = true;
        hideEmpty();
        display();
    }
}

void ZMVPageTops::startLoading()
{
    if (!loadingFrame) {
        loadingFrame = new ZMVLoadingFrame(mainWindow(this));
        loadingFrame->setOwnerWidget(this);
    }
    loadingFrame->start();
}

void ZMVPageTops::stopLoading()
{
    if (loadingFrame)
        loadingFrame->stop();
}

void ZMVPageTops::requestList()
{
    // A superseded request is disconnected so that its late reply cannot overwrite the newer list.
    if (request) {
        request->disconnect(this);
        request->deleteLater();
    }
    request = new ZMVHTTPRequest(this);
    connect(request, &ZMVHTTPRequest::successRequest, this, &ZMVPageTops::onUpdateSucceeded);
    connect(request, &ZMVHTTPRequest::errorRequest, this, &ZMVPageTops::onUpdateFailed);
    request->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerListMivo")) + QStringLiteral("&list=")
                 + ZMVHTTPRequest::encodeQueryValue(listName));
}

void ZMVPageTops::onUpdateSucceeded(QString text)
{
    // The favourites are personal and asked again at every display.
    ZMVStoreListCache::store(listName, text);
    stopLoading();
    parseList(text);
    // An empty list leaves loaded false, so the next updateList() may ask again.
    if (!courseList.isEmpty()) {
        loaded = true;
        shown = true;
        hideEmpty();
        display();
    } else {
        showEmpty();
    }
}

void ZMVPageTops::onUpdateFailed(QNetworkReply::NetworkError error, QString text)
{
    Q_UNUSED(error);
    Q_UNUSED(text);
    stopLoading();
    showEmpty();
}

// The old list is cleared before parsing, so a reply without "mivos" leaves it empty.
void ZMVPageTops::parseList(const QString &text)
{
    courseList.clear();
    ZMVJsonParser parser;
    parser.parse(text);
    if (!parser.result().contains(QStringLiteral("mivos")))
        return;
    const QVariantList list = parser.value(QStringLiteral("mivos")).toList();
    for (const QVariant &element : list) {
        ZMVMivo course;
        course.fromMap(element.toMap());
        courseList.append(course);
    }
}

// Recording the course before display() lets buildRows() mark it as bought even if the purchase
// manager does not list it yet.
void ZMVPageTops::onPurchasedMivo(ZMVMivo course)
{
    boughtHere.insert(int(course.id), course);
    display();
}

void ZMVPageTops::gotoDownloads()
{
}

void ZMVPageTops::preview(ZMVMivo course)
{
    // The player is created on the first preview and reused; the QPointer makes it be created
    // again if it was destroyed meanwhile.
    if (!previewPlayer) {
        QWidget *window = mainWindow(this);
        previewPlayer = new ZMVPreviewPlayer(window);
        previewPlayer->setBackgroundWidget(window);
    }
    previewPlayer->playUrl(course.preview_uri, course.width, course.height);
}

void ZMVPageTops::buy(ZMVMivo course)
{
    delete purchaser.data();
    purchaser = new ZMVPurchaser(mainWindow(this));
    // The slots forward to virtual methods, so a derived page can change the reaction without
    // touching these connections.
    connect(purchaser, &ZMVPurchaser::purchased, this, &ZMVPageTops::slotPurchased);
    connect(purchaser, &ZMVPurchaser::gotoPageDownloads, this, &ZMVPageTops::slotGotoPageDownload);
    purchaser->buy(course);
}

// Changes the list only; the rows on screen stay until the next display().
void ZMVPageTops::removeMivo(ZMVMivo course)
{
    courseList.removeAll(course);
}

void ZMVPageTops::slotPurchased(ZMVMivo course)
{
    onPurchasedMivo(course);
}

void ZMVPageTops::slotGotoPageDownload()
{
    gotoDownloads();
}

// Must run before the notice and row helpers, which all go through listForm.
void ZMVPageTops::setupListForm(Ui::ZMVPageTopMonth *form)
{
    listForm = form;
    form->setupUi(this);
    form->noConnection->insertWidget(1, connectionPanel);
    form->verticalSpacer_top->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    connectionPanel->hide();
    form->no_video->hide();
}

void ZMVPageTops::showOfflineNotice()
{
    listForm->verticalSpacer_top->changeSize(20, 40, QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A layout does not notice changeSize() on its spacer, so it has to be invalidated for the new
    // size to count.
    listForm->verticalLayout_2->invalidate();
    connectionPanel->show();
}

void ZMVPageTops::hideNotice()
{
    listForm->verticalSpacer_top->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    listForm->verticalLayout_2->invalidate();
    connectionPanel->hide();
}

void ZMVPageTops::buildRows(RowLayout layout, int first, int last)
{
    clearLayout(listForm->results);
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    // Both bounds are inclusive and clamped: asking for -2 to 9 in a list of 3 builds rows 0, 1
    // and 2.
    for (int index = qMax(0, first); index <= last && index < courseList.size(); ++index) {
        const ZMVMivo &course = courseList.at(index);
        auto *row = new ZMVTopItem(course, this, this);
        listForm->results->addWidget(row);
        switch (layout) {
        case TopRows:
            // The index passed on starts at 0.
            row->setupTopLayout(index);
            break;
        case NewsRows:
            row->setupNewsLayout();
            break;
        case PromoRows:
            row->setupPromoLayout();
            break;
        case FaveRows:
            row->setupFaveLayout();
            break;
        }
        if (boughtHere.contains(int(course.id)) || purchases.contains(qint32(course.id)))
            row->setPurchased();
    }
}
