/*
 * Runs a search over two sources and shows them as one paged list, the user's own courses ahead of
 * the store's. newSearch() resets the state, filters the library locally and sends the first
 * request; onSuccessRequest() files the reply in pageCache under currentOffset and sizes the
 * pagination bar from the first one. After that the bar's changePage signal decides whether a page
 * comes from the cache or needs another request, and showResults() builds the rows. currentSearch,
 * currentOffset and pageCache are shared by these steps and belong to one search at a time.
 */
#include "ZMVPageSearch.h"

#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVLoadingFrame.h"
#include "ZMVMainWindow.h"
#include "ZMVOpacityAnimation.h"
#include "ZMVPageDownloads.h"
#include "ZMVPageTops.h"
#include "ZMVPaginationWidget.h"
#include "ZMVPreviewPlayer.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVPurchaser.h"
#include "ZMVSearchItem.h"
#include "ui_UIConnection.h"
#include "ui_ZMVPageSearch.h"

ZMVPageSearch::ZMVPageSearch(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageSearch), m_parentPage(parent)
{
    ui->setupUi(this);
    paginationBar = new ZMVPaginationWidget;
    // Adding the bar to the form's layout gives it a parent, which is why the destructor does not
    // delete it.
    ui->pagesLayout->addWidget(paginationBar);
    paginationBar->setItemsPerPage(10);
    connect(paginationBar, &ZMVPaginationWidget::changePage, this, &ZMVPageSearch::changePage);
    fadeAnimation = new ZMVOpacityAnimation(this);
    fadeAnimation->setWidget(ui->animatedWidget);
    fadeAnimation->setDuration(10);
    fadeAnimation->setRange(1.0, 0.0);
    QWidget *window = ZMVPageTops::mainWindow(this);
    previewPlayer = new ZMVPreviewPlayer(window);
    previewPlayer->setBackgroundWidget(window);
    ui->animatedWidget->hide();
}

ZMVPageSearch::~ZMVPageSearch()
{
    // The purchaser and the player were handed the main window instead of this page, so the page
    // deletes them itself. A QPointer whose object is already gone yields null, which delete
    // accepts.
    delete purchaser.data();
    delete previewPlayer.data();
    delete currentSearch;
    delete ui;
}

QString ZMVPageSearch::title()
{
    return tr("Recherche");
}

QString ZMVPageSearch::key()
{
    return QStringLiteral("search");
}

QWidget *ZMVPageSearch::parentPage()
{
    return m_parentPage;
}

void ZMVPageSearch::refresh()
{
}

void ZMVPageSearch::setSearchBoxEnabled(bool enabled)
{
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        window->setSearchEnabled(enabled);
}

void ZMVPageSearch::newSearch(QString text)
{
    if (currentSearch && currentSearch->query == text)
        return;
    ui->no_result->hide();
    setSearchBoxEnabled(false);
    if (!loadingFrame) {
        loadingFrame = new ZMVLoadingFrame(ZMVPageTops::mainWindow(this));
        loadingFrame->setOwnerWidget(this);
    }
    // The state goes before the bar is reset: changePage() returns at once without a search, so a
    // page change signalled during the reset sends no request.
    delete currentSearch;
    currentSearch = nullptr;
    pageCache.clear();
    paginationBar->setItemCount(0);
    paginationBar->refresh(0);

    currentSearch = new SearchState;
    currentSearch->query = text;
    // The library is searched before the request leaves, because the first reply adds the number
    // of these matches to the store's total.
    currentSearch->libraryResults = searchLibrary(text, ZMVPurchaseVideoManager::instance()->purchases());
    currentSearch->itemCount = int(currentSearch->libraryResults.size());
    requestResults(0, paginationBar->itemsPerPage());
}

// Words are matched as case-insensitive substrings in any order, so "java intro" finds
// "Introduction JavaScript". Repeated spaces produce no empty words, and a query without words
// matches every course that has a local file. Results follow the ascending keys of the map.
QList<ZMVMivo> ZMVPageSearch::searchLibrary(const QString &query, const QMap<qint32, ZMVPurchase> &purchases)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<ZMVMivo> found;
    for (const ZMVPurchase &course : purchases) {
        if (course.hasNoLocalFile())
            continue;
        bool all = true;
        for (const QString &word : words)
            if (!course.title.contains(word, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        if (all)
            found.append(course);
    }
    return found;
}

// Drops the pending request so that its reply can no longer reach this page. Deletion is deferred
// because the reply handlers call this while the request is still emitting its signal. The null
// pointer then means that nothing is pending.
void ZMVPageSearch::releaseRequest()
{
    if (!request)
        return;
    request->blockSignals(true);
    request->disconnect(this);
    request->deleteLater();
    request = nullptr;
}

void ZMVPageSearch::requestResults(int start, int limit)
{
    fadeAnimation->setRange(1.0, 0.0);
    fadeAnimation->start();
    // The disabled state also marks a page still waiting for its rows; onSuccessRequest() tests it
    // after setting up the bar.
    ui->animatedWidget->setEnabled(false);
    paginationBar->disable();
    // Remembered so that the reply, which is not asked for its own offset, can be filed under the
    // right key in pageCache.
    currentOffset = start;
    releaseRequest();
    if (loadingFrame)
        loadingFrame->start();
    request = new ZMVHTTPRequest(this);
    connect(request, &ZMVHTTPRequest::successRequest, this, &ZMVPageSearch::onSuccessRequest);
    connect(request, &ZMVHTTPRequest::errorRequest, this, &ZMVPageSearch::onErrorRequest);
    QVariantMap fields;
    // The form body is percent-encoded as a whole when it is sent.
    fields.insert(QStringLiteral("query"), currentSearch ? currentSearch->query : QString());
    fields.insert(QStringLiteral("start"), start);
    fields.insert(QStringLiteral("limit"), limit);
    request->post(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerSearch")), fields);
}

void ZMVPageSearch::onSuccessRequest(QString data)
{
    releaseRequest();
    if (!currentSearch)
        return;
    ZMVJsonParser parser;
    parser.parse(data);
    QList<ZMVMivo> results;
    quint64 total = 0;
    const QStringList resultsPath{QStringLiteral("mivo"), QStringLiteral("results")};
    const QStringList totalPath{QStringLiteral("mivo"), QStringLiteral("total")};
    // When either path is missing, results stays empty and total stays 0, and lastServerResults
    // keeps its previous content.
    if (parser.containsPath(resultsPath) && parser.containsPath(totalPath)) {
        for (const QVariant &element : parser.valueAt(resultsPath).toList()) {
            ZMVMivo course;
            course.fromMap(element.toMap());
            results.append(course);
        }
        currentSearch->lastServerResults = results;
        total = parser.valueAt(totalPath).toULongLong();
    }
    if (currentSearch->libraryResults.isEmpty() && currentSearch->lastServerResults.isEmpty()) {
        showNoResult();
        return;
    }
    pageCache.insert(currentOffset, results);
    // Later replies leave the bar alone, since setting it up again would ask for the first page.
    if (currentSearch->counted) {
        showResults();
        return;
    }
    // First reply of this search: it sets the bar up. A total that disagrees
    // with the results received (0, not a number, more than a short page
    // holds) gives way to what was received.
    const quint64 received = quint64(currentOffset) + quint64(results.size());
    // Received counts the store results known to exist up to the end of this page. Four results at
    // offset 0 with an announced total of 50 give 4, because a short page is the last one; ten
    // results with a total of 0 give 10.
    if (results.size() < paginationBar->itemsPerPage() || total < received)
        total = received;
    currentSearch->counted = true;
    // The cap keeps the sum of library and store matches within an int.
    currentSearch->storeTotal = int(qMin<quint64>(total, INT_MAX - currentSearch->libraryResults.size()));
    currentSearch->itemCount = int(currentSearch->libraryResults.size()) + currentSearch->storeTotal;
    paginationBar->setItemCount(currentSearch->itemCount);
    paginationBar->refresh(0);
    // The bar asks for its first page; should it not, the search still ends.
    if (!request && !ui->animatedWidget->isEnabled())
        showResults();
}

// Maps a page of the combined list to a range of store results. Only the page's last index is
// needed, as the offset is counted back from it.
void ZMVPageSearch::changePage(int first, int last)
{
    Q_UNUSED(first);
    if (!currentSearch)
        return;
    const int perPage = paginationBar->itemsPerPage();
    // Position in the store's list just past this page. With 3 library matches and 10 rows per
    // page, last = 9 gives 7 and offset 0, while last = 19 gives 17 and offset 7: the first page
    // shows store results 0 to 6, the second 7 to 16.
    const int pageEnd = last + 1 - int(currentSearch->libraryResults.size());
    const int offset = qMax(0, pageEnd - perPage);
    // A cached page is complete when it is full or reaches the store's last result.
    const auto cached = pageCache.constFind(offset);
    // With a store total of 12, a cached page of 5 results at offset 7 is complete because 7 + 5
    // reaches 12. A shorter one is requested again.
    const bool complete = cached != pageCache.constEnd()
        && (cached->size() >= perPage || offset + cached->size() >= currentSearch->storeTotal);
    // A negative pageEnd means that library matches alone fill the page, so no store results are
    // needed.
    if (pageEnd >= 0 && !complete) {
        requestResults(offset, perPage);
        return;
    }
    currentOffset = offset;
    showResults();
}

// Needs a current search, and currentOffset must already name the cached store page that goes with
// the bar's current page.
void ZMVPageSearch::showResults()
{
    setSearchBoxEnabled(true);
    // Starting from the current opacity lets a fade-out that is still running turn back without a
    // jump.
    fadeAnimation->setRange(fadeAnimation->currentValue(), 1.0);
    fadeAnimation->start();
    ui->animatedWidget->setEnabled(true);
    paginationBar->enable();
    if (loadingFrame)
        loadingFrame->stop();

    ui->localLabel->hide();
    ui->serverLabel->hide();
    ZMVPageTops::clearLayout(ui->localResults);
    ZMVPageTops::clearLayout(ui->serverResults);
    ui->animatedWidget->show();

    const int perPage = paginationBar->itemsPerPage();
    // Index in the combined list, where library matches come first; past their end the library
    // loop adds nothing.
    const int pageStart = paginationBar->currentPage() * perPage;
    const QList<ZMVMivo> &library = currentSearch->libraryResults;
    int rows = 0;
    if (library.size() > pageStart)
        ui->localLabel->show();
    for (int i = pageStart; i < library.size() && rows < perPage; ++i, ++rows) {
        auto *row = new ZMVSearchItem(this, this, library.at(i));
        row->setupLibraryResult();
        ui->localResults->addWidget(row);
        row->show();
    }
    // An offset missing from the cache gives an empty list, so only library rows appear.
    const QList<ZMVMivo> server = pageCache.value(currentOffset);
    if (!server.isEmpty())
        ui->serverLabel->show();
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    // The row count continues from the library loop. A fetched page holds up to ten results, but
    // after 3 library rows only 7 of them are shown; the next page's offset starts at the eighth.
    for (int i = 0; i < server.size() && rows < perPage; ++i) {
        const ZMVMivo &course = server.at(i);
        // An entry with a null title is passed over without using up a row.
        if (course.title.isNull())
            continue;
        auto *row = new ZMVSearchItem(this, this, course);
        row->setupServerResult();
        if (purchases.contains(qint32(course.id)) || boughtHere.contains(course.id))
            row->setPurchased();
        ui->serverResults->addWidget(row);
        ++rows;
    }
    ui->serverResults->update();
    ui->scrollArea->update();
}

void ZMVPageSearch::showNoResult()
{
    setSearchBoxEnabled(true);
    if (loadingFrame)
        loadingFrame->stop();
    ui->animatedWidget->hide();
    // The query is put in after translation, so tr() looks up a constant text.
    ui->no_result->setText(tr("Woups ! aucun résultat ne correspond à la recherche « %0 »")
                               .replace(QLatin1String("%0"), currentSearch ? currentSearch->query : QString()));
    ui->no_result->show();
}

void ZMVPageSearch::onErrorRequest(QNetworkReply::NetworkError error, QString text)
{
    Q_UNUSED(error);
    Q_UNUSED(text);
    // Clearing the request first leaves the page ready for another one; the rows are hidden so
    // that the notice does not stand beside old results.
    releaseRequest();
    setSearchBoxEnabled(true);
    if (loadingFrame)
        loadingFrame->stop();
    ui->animatedWidget->hide();
    ui->no_result->setText(tr("Une erreur est survenue. Veuillez réessayer ultérieurement."));
    ui->no_result->show();
}

void ZMVPageSearch::preview(QString previewUrl, int width, int height)
{
    if (previewPlayer)
        previewPlayer->playUrl(previewUrl, width, height);
}

void ZMVPageSearch::buy(ZMVMivo course)
{
    // One purchase at a time: deleting the former purchaser also closes down its dialogs and its
    // pending request.
    delete purchaser.data();
    purchaser = new ZMVPurchaser(ZMVPageTops::mainWindow(this));
    connect(purchaser, &ZMVPurchaser::purchased, this, &ZMVPageSearch::onPurchased);
    connect(purchaser, &ZMVPurchaser::gotoPageDownloads, this, &ZMVPageSearch::onGotoPageDownload);
    purchaser->buy(course);
}

void ZMVPageSearch::showConnectionDialog()
{
    ZMVPageTops::RowGuard guard;
    if (!connectionDialog) {
        connectionDialog = new ZMVDialog(this, Qt::Dialog | Qt::FramelessWindowHint);
        connectionDialog->setBackgroundWidget(ZMVPageTops::mainWindow(this));
        auto *notice = new QWidget;
        // The form object only holds pointers to the widgets, which belong to notice, so it may go
        // out of scope.
        Ui::UIConnection form;
        form.setupUi(notice);
        connectionDialog->addWidget(notice);
    }
    connectionDialog->showDialog(false, true);
}

void ZMVPageSearch::onPurchased(ZMVMivo course)
{
    // The bought course shows as bought at once, on the page the user is on.
    boughtHere.insert(course.id);
    // With the cache empty, changePage() has to ask the store again for a page that shows store
    // results.
    pageCache.clear();
    paginationBar->setCurrentPage(paginationBar->currentPage());
}

void ZMVPageSearch::onGotoPageDownload()
{
    // The sort order is chosen before the page change is announced, so the downloads page opens
    // with it in place.
    ZMVPageDownloads::selectDateDescSort();
    emit onChangePage(QStringLiteral("downloads"), true);
}
