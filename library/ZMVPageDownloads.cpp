/*
 * Shows the courses that still miss a local video file as rows, and keeps them in step with the
 * purchase manager. updateRows compares the manager's purchases with the last known pending set
 * and creates or finishes rows in m_rows. sort then orders them into m_sortedRows, and the
 * pagination widget's changePage signal lays out one slice of that list. Rows outside the slice
 * stay alive without a parent, so the page owns them and deletes them itself. Synchronisation
 * state arrives through the manager's signals and drives the refresh button, its label and the
 * m_online flag that guards user actions.
 */
#include "ZMVPageDownloads.h"
#include "ui_ZMVPageDownloads.h"
#include "ui_UIConnection.h"
#include "ui_UIErrorPlayVideoDialog.h"
#include <QDateTime>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include "ZMVCourseFileNames.h"
#include "ZMVDialog.h"
#include "ZMVDownloadWidget.h"
#include "ZMVLoadingFrame.h"
#include "ZMVMainWindow.h"
#include "ZMVPaginationWidget.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

// Set by the constructor and cleared by the destructor. The static selectDateDescSort reaches the
// page through it and does nothing while it is null.
ZMVPageDownloads *ZMVPageDownloads::s_instance = nullptr;

namespace {
const char kRefreshIdleStyle[] =
    "border: 1px solid #242429;background-color: #0f0f14;color: #cdcdcd;padding-left: 15px;"
    "padding-right: 15px;padding-top: 5px;padding-bottom: 5px;";
const char kRefreshBusyStyle[] =
    "border: 1px solid #242429;background-color: #0f0f14;color:#40424a;padding-left: 15px;"
    "padding-right: 15px;padding-top: 5px;padding-bottom: 5px;";

// Asks for a page through the emitter's onChangePage(QString,bool), connected
// to the main window first.
void askForPage(QObject *emitter, const QString &key, bool saveToHistory)
{
    // The unique connection lets every request pass here without stacking connections, which would
    // make the window change page several times for one request.
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        QObject::connect(emitter, SIGNAL(onChangePage(QString,bool)), window, SLOT(changePage(QString,bool)),
                         Qt::UniqueConnection);
    // Invoked by name because the emitter is only known as a QObject. The direct call runs the
    // directly connected slots before returning, and openCourse counts on that when it looks up
    // the detail page right afterwards.
    QMetaObject::invokeMethod(emitter, "onChangePage", Qt::DirectConnection, Q_ARG(QString, key),
                              Q_ARG(bool, saveToHistory));
}
} // namespace

ZMVPageDownloads::ZMVPageDownloads(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_breadcrumbParent(parent), ui(new Ui::ZMVPageDownloads)
{
    ui->setupUi(this);
    s_instance = this;
    // The pagination widget must exist before refresh() below, because updateRows and sort both
    // use it.
    m_pagination = new ZMVPaginationWidget(this);
    m_pagination->setItemsPerPage(kRowsPerPage);
    m_pagination->setFixedHeight(60);
    ui->pages->addWidget(m_pagination);
    // Files an interrupted run left half written are of no use to anyone.
    ZMVCourseFileNames::removePartialFiles(videoFolder());
    // Connected before the first refresh, which lays out the first rows.
    connect(m_pagination, &ZMVPaginationWidget::changePage, this, &ZMVPageDownloads::changePage);
    // A negative count makes updateRows treat the first pass as a change. Without it, an empty
    // library would equal the empty m_pendingIds, and neither the badge nor the "none" widget
    // would be set.
    m_pendingCount = -1;
    refresh();
    m_online = true;
    m_timer.setInterval(5000);

    connect(&m_timer, &QTimer::timeout, this, &ZMVPageDownloads::refreshLastUpdate);
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    connect(manager, &ZMVPurchaseVideoManager::updateStarted, this, &ZMVPageDownloads::onUpdateStarted);
    connect(manager, &ZMVPurchaseVideoManager::updateEnded, this, &ZMVPageDownloads::onUpdateEnded);
    connect(manager, &ZMVPurchaseVideoManager::changeConnectionState, this,
            &ZMVPageDownloads::onConnectionStateChanged);
    connect(ui->refresh, &QPushButton::clicked, this, &ZMVPageDownloads::onClickRefresh);
    connect(ui->linkRefresh, &QPushButton::clicked, this, &ZMVPageDownloads::onClickRefresh);
    connect(ui->buttonSupport, &QPushButton::clicked, this, &ZMVPageDownloads::onClickSupport);
    connect(ui->download, &QPushButton::clicked, this, &ZMVPageDownloads::onDownloadAllClicked);
    // released comes from the user's clicks, not from setChecked, so code that selects a radio
    // button itself has to call sort() as well.
    for (QRadioButton *radio : {ui->dateDesc, ui->dateAsc, ui->softwareDesc, ui->softwareAsc})
        connect(radio, &QRadioButton::released, this, &ZMVPageDownloads::sort);
    m_timer.start();
}

ZMVPageDownloads::~ZMVPageDownloads()
{
    // A page created later may have registered itself since, and its registration must survive.
    if (s_instance == this)
        s_instance = nullptr;
    ZMVDownloadWidget::clearWaitingQueue();
    for (ZMVDownloadWidget *row : std::as_const(m_rows))
        row->setDisconnected();
    // Rows off the shown page have no parent: the page deletes every row and
    // child row itself.
    // A course row first: its child rows, cut off from it above, are still
    // there when it lets them go.
    for (ZMVDownloadWidget *row : std::as_const(m_rows)) {
        // The list is taken before the delete, since the row can no longer be asked for its
        // children afterwards.
        const auto children = row->childRows();
        delete row;
        qDeleteAll(children);
    }
    m_rows.clear();
    delete ui;
}

QString ZMVPageDownloads::title() { return tr("A télécharger"); }

QString ZMVPageDownloads::key() { return QStringLiteral("downloads"); }

QWidget *ZMVPageDownloads::parentPage() { return m_breadcrumbParent; }

QWidget *ZMVPageDownloads::mainWindow() const
{
    if (QWidget *window = ZMVMainWindow::instance())
        return window;
    return const_cast<ZMVPageDownloads *>(this)->window();
}

// One file without a path is enough to make a course pending, so the scan of its files stops
// there. A course with no files at all is not pending.
QSet<quint32> ZMVPageDownloads::pendingCourses(const QMap<qint32, ZMVPurchase> &purchases)
{
    QSet<quint32> pending;
    for (const ZMVPurchase &course : purchases)
        for (const ZMVVideoFile &video : course.files)
            if (video.ZMVPath.isEmpty()) {
                pending.insert(course.id);
                break;
            }
    return pending;
}

void ZMVPageDownloads::setBadge(int count)
{
    // The number is remembered even when there is no window to display it.
    m_badge = count;
    ZMVMainWindow *window = qobject_cast<ZMVMainWindow *>(m_breadcrumbParent);
    if (!window)
        window = ZMVMainWindow::instance();
    if (window)
        window->setBallonNumber(count);
}

void ZMVPageDownloads::refresh()
{
    updateRows();
    onConnectionStateChanged(m_online);
}

void ZMVPageDownloads::updateRows()
{
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();
    m_online = manager->isOnline();

    // The set of pending courses, not their number, tells whether the rows
    // need a change: one course done and another bought keep the count.
    const QSet<quint32> pending = pendingCourses(purchases);
    // The negative count covers the first pass only; after that the two sets decide.
    const bool changed = m_pendingCount < 0 || pending != m_pendingIds;
    m_pendingCount = int(pending.size());
    m_pendingIds = pending;

    if (changed) {
        setBadge(m_pendingCount);
        // Rows are only added or finished here. The row of a completed course stays in m_rows
        // until removeRow takes it out.
        for (const ZMVPurchase &course : purchases) {
            ZMVDownloadWidget *row = m_rows.value(course.id, nullptr);
            if (row) {
                // Completed elsewhere (the video finder, a child row).
                if (!pending.contains(course.id) && !row->isFinished()) {
                    // The row holds its own view of the course. finish() is called only if that
                    // view still lacks a file which the manager now has.
                    const ZMVPurchase own = row->purchase();
                    const bool ownMisses = std::any_of(own.files.begin(), own.files.end(),
                                                       [](const ZMVVideoFile &v) { return v.ZMVPath.isEmpty(); });
                    if (ownMisses)
                        row->finish();
                }
            } else if (pending.contains(course.id)) {
                row = new ZMVDownloadWidget(this, nullptr, course, nullptr);
                m_rows.insert(course.id, row);
                // Hidden until changePage puts the row in the layout and shows it.
                row->hide();
            }
        }
        ui->widgetNone->setVisible(m_rows.isEmpty());
        m_pagination->setItemCount(int(m_rows.size()));
        m_pagination->refresh(m_pagination->currentPage());
        // Sorting comes last because it rebuilds m_sortedRows, the list changePage reads; new rows
        // are not in it before this call.
        sort();
    }
}

// Touches the badge alone. m_pendingIds keeps its old value, so the next updateRows still notices
// the change and updates the rows.
void ZMVPageDownloads::updateBalloon()
{
    const int count = int(pendingCourses(ZMVPurchaseVideoManager::instance()->purchases()).size());
    if (count != m_pendingCount)
        setBadge(count);
}

void ZMVPageDownloads::sort()
{
    if (ui->dateAsc->isChecked())
        m_sortMode = 0;
    else if (ui->dateDesc->isChecked())
        m_sortMode = 1;
    else if (ui->softwareAsc->isChecked())
        m_sortMode = 2;
    else
        m_sortMode = 3;
    m_softwareMap = ZMVPurchaseVideoManager::instance()->softwares();
    m_sortedRows = m_rows.values();
    // m_rows.values() comes in ascending course id and the sort is stable, so rows that compare
    // equal stay in id order.
    std::stable_sort(m_sortedRows.begin(), m_sortedRows.end(),
                     [](const ZMVDownloadWidget *a, const ZMVDownloadWidget *b) { return a->lessThan(b); });
    // With rows present, the redraw comes back through the pagination's changePage signal. With
    // none, the layout is emptied directly.
    if (m_sortedRows.isEmpty())
        clearLayout(ui->content);
    else
        m_pagination->setCurrentPage(m_pagination->currentPage());
}

// Both bounds are inclusive indexes into m_sortedRows and may run past its end: with 20 rows, a
// call with 15 and 29 places rows 15 to 19.
void ZMVPageDownloads::changePage(int first, int last)
{
    clearLayout(ui->content);
    for (int i = first; i <= last && i < m_sortedRows.size(); ++i) {
        if (i < 0)
            continue;
        ZMVDownloadWidget *row = m_sortedRows.at(i);
        ui->content->addWidget(row);
        // The row must already be in the layout, because insertChildRow works out a child's place
        // from the row's index there.
        row->placeChildRows();
        row->show();
    }
}

// Empties the layout without deleting the widgets, since rows are reused when their page is shown
// again. Each is hidden and detached; addWidget gives it a parent again later.
void ZMVPageDownloads::clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
        }
        delete item;
    }
}

void ZMVPageDownloads::insertChildRow(ZMVDownloadWidget *row, ZMVDownloadWidget *child, int offset)
{
    const int index = ui->content->indexOf(row);
    // The row is not on the shown page, so the child has no place yet.
    if (index < 0)
        return;
    // An offset of 1 puts the child directly under its row: a row at index 4 gets it at index 5.
    ui->content->insertWidget(index + offset, child);
}

void ZMVPageDownloads::removeRow(ZMVDownloadWidget *row)
{
    // Ignores null and any row that is no longer the registered one for its course, so a second
    // call for the same row does nothing.
    if (!row || m_rows.value(row->mivoId(), nullptr) != row)
        return;
    row->hide();
    m_rows.remove(row->mivoId());
    ui->content->removeWidget(row);
    for (ZMVDownloadWidget *child : row->childRows()) {
        child->hide();
        ui->content->removeWidget(child);
        child->deleteLater();
    }
    // Deletion is deferred so that a call coming from the row's own code can return before the
    // object goes.
    row->deleteLater();
    m_sortedRows = m_rows.values();
    sort();
    // The new count goes in before the refresh: dropping from 16 rows to 15 leaves one page where
    // there were two.
    m_pagination->setItemCount(int(m_rows.size()));
    m_pagination->refresh(m_pagination->currentPage());
    ui->widgetNone->setVisible(m_rows.isEmpty());
}

void ZMVPageDownloads::onDownloadAllClicked()
{
    if (!m_online) {
        showNoConnectionDialog();
        return;
    }
    // Covers the rows of every page, not just the shown one. Looping over a copy keeps the
    // iteration valid if a click causes a sort or a removal.
    const QList<ZMVDownloadWidget *> rows = m_sortedRows;
    for (ZMVDownloadWidget *row : rows)
        row->clickDownload();
}

void ZMVPageDownloads::onClickRefresh()
{
    if (!m_online) {
        showNoConnectionDialog();
        return;
    }
    if (!m_loadingFrame) {
        m_loadingFrame = new ZMVLoadingFrame(mainWindow());
        m_loadingFrame->setOwnerWidget(this);
    }
    // Started before the update, so that an updateEnded arriving at once finds the frame running
    // and stops it.
    m_loadingFrame->start();
    ZMVPurchaseVideoManager::instance()->startUpdate();
}

void ZMVPageDownloads::onUpdateStarted()
{
    ui->refresh->setStyleSheet(QLatin1String(kRefreshBusyStyle));
    // The blocked state also serves as the "synchronisation running" flag that refreshLastUpdate
    // tests.
    ui->refresh->blockSignals(true);
    ui->refresh->setCursor(Qt::ArrowCursor);
    ui->refreshLabel->setText(tr("en cours"));
}

void ZMVPageDownloads::onUpdateEnded()
{
    // There is no frame when the update was not started from this page's buttons.
    if (m_loadingFrame)
        m_loadingFrame->stop();
    ui->refresh->setStyleSheet(QLatin1String(kRefreshIdleStyle));
    // Must come before refreshLastUpdate, which returns early while the signals are blocked.
    ui->refresh->blockSignals(false);
    ui->refresh->setCursor(Qt::PointingHandCursor);
    // "en cours" lasts only as long as the synchronisation.
    refreshLastUpdate();
}

void ZMVPageDownloads::onConnectionStateChanged(bool value)
{
    m_online = value;
    onUpdateEnded();
}

// Both times are in seconds since the epoch, and a stamp of 0 means no synchronisation yet. The
// thresholds are tested from the largest down, so each branch only sees ages below the previous
// one. An age of 7199 gives "il y a 1 heure", 7200 gives "il y a 2 heures" and 20 gives "il y a 15
// secondes". A stamp in the future gives a negative age and falls through to "à l'instant".
QString ZMVPageDownloads::ageText(qint64 stamp, qint64 now)
{
    if (stamp == 0)
        return tr("jamais");
    const qint64 age = now - stamp;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(stamp);
    if (age >= 172800)
        return local.toString(QStringLiteral("dd/MM/yy"));
    if (age >= 86400)
        return tr("hier à %1:%2").arg(local.time().hour()).arg(local.time().minute());
    if (age >= 7200)
        return tr("il y a %1 heures").arg(age / 3600);
    if (age >= 3600)
        return tr("il y a 1 heure");
    if (age >= 120)
        return tr("il y a %1 minutes").arg(age / 60);
    if (age >= 60)
        return tr("il y a 1 minute");
    if (age >= 30)
        return tr("il y a 30 secondes");
    if (age >= 16)
        return tr("il y a 15 secondes");
    return tr("à l'instant");
}

void ZMVPageDownloads::refreshLastUpdate()
{
    // While a synchronisation runs the label says so.
    if (ui->refresh->signalsBlocked())
        return;
    ui->refreshLabel->setText(ageText(ZMVPurchaseVideoManager::instance()->lastSyncTime(),
                                      QDateTime::currentSecsSinceEpoch()));
}

void ZMVPageDownloads::showNoConnectionDialog()
{
    // A hidden page raises no popup.
    if (!isVisible())
        return;
    if (!m_connectionDialog) {
        m_connectionDialog = new ZMVDialog(mainWindow());
        m_connectionDialog->setBackgroundWidget(mainWindow());
        auto *content = new QWidget;
        // The form can be local: it only holds pointers, while the widgets it creates belong to
        // content.
        Ui::UIConnection form;
        form.setupUi(content);
        m_connectionDialog->addWidget(content);
    }
    m_connectionDialog->show();
}

void ZMVPageDownloads::openCourse(QObject *emitter, const ZMVPurchase &course)
{
    // A course without a software or without a video has nothing to open.
    if (course.softwareIDs.isEmpty() || course.files.isEmpty())
        return;
    const quint32 softwareId = course.softwareIDs.first();
    const QString detailKey = QStringLiteral("detail_software_") + QString::number(softwareId);
    // Asked for first, and kept out of the history, so that the detail page can be found under its
    // key below and handed to the player as its parent.
    askForPage(emitter, detailKey, false);
    QMap<QString, QVariant> &parameters = ZMVMainWindow::pageParameters();
    QWidget *detailPage = nullptr;
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        detailPage = window->pages().value(detailKey).first;
    parameters.insert(QStringLiteral("idSoftware"), softwareId);
    parameters.insert(QStringLiteral("parentArianne"), QVariant::fromValue<QWidget *>(detailPage));
    // The map is ordered by key, so this is the lowest video id. ZMVPagePlayer::setSoftware reads
    // the parameter to pick the video, hence it is set before the player is requested.
    parameters.insert(QStringLiteral("selectedIdVideo"), quint32(course.files.firstKey()));
    askForPage(emitter, QStringLiteral("player"), true);
}

void ZMVPageDownloads::downloadMivo(uint courseId)
{
    if (!startMivo(courseId))
        showMivoError();
}

bool ZMVPageDownloads::startMivo(uint courseId)
{
    // The page may never have been shown, or not since the last
    // synchronisation: its rows are brought up to date first.
    updateRows();
    sort();
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    for (int i = 0; i < m_sortedRows.size(); ++i) {
        ZMVDownloadWidget *row = m_sortedRows.at(i);
        if (row->mivoId() != courseId)
            continue;
        row->clickDownload();
        // Integer division turns the sorted position into a page index counted from 0: position 17
        // with 15 rows per page is page 1.
        m_pagination->setCurrentPage(i / m_pagination->itemsPerPage());
        askForPage(this, QStringLiteral("downloads"), true);
        return true;
    }
    // No row exists for this course. It can still be shown if at least one of its videos has a
    // local file.
    auto course = purchases.constFind(qint32(courseId));
    if (course != purchases.constEnd()
        && std::any_of(course->files.begin(), course->files.end(),
                       [](const ZMVVideoFile &v) { return !v.ZMVPath.isEmpty(); })) {
        openCourse(this, course.value());
        return true;
    }
    return false;
}

void ZMVPageDownloads::showMivoError()
{
    ZMVDialog dialog(mainWindow());
    // Uses the same form as the player's error popup, with its texts replaced for downloads.
    auto *content = new QWidget;
    Ui::UIErrorPlayVideoDialog form;
    form.setupUi(content);
    form.label_3->setText(tr("Erreur de téléchargement"));
    form.label_2->setText(tr("La vidéo, que vous tentez de télécharger, ne se trouve actuellement pas dans votre liste de téléchargement."));
    form.label_2->setFont(QFont(QStringLiteral("Arial"), 9));
    dialog.addWidget(content);
    dialog.show();
}

// Unlike the destructor, this keeps the rows; it only empties the waiting queue shared by all rows
// and disconnects each course row.
void ZMVPageDownloads::stopAll()
{
    ZMVDownloadWidget::clearWaitingQueue();
    for (ZMVDownloadWidget *row : std::as_const(m_rows))
        row->setDisconnected();
}

void ZMVPageDownloads::selectDateDescSort()
{
    if (!s_instance)
        return;
    // Checking the button from code does not emit released, so the sort has to be started by hand.
    s_instance->ui->dateDesc->setChecked(true);
    s_instance->sort();
}

void ZMVPageDownloads::onClickSupport() { emit onChangePage(QStringLiteral("support"), true); }
