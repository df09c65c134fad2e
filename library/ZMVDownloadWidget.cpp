/*
 * Fetches the missing videos of a course one after another and shows the state in a row. A click
 * gives the row a slot or a place in the shared queue; nextDownload() picks a video, asks for its
 * address, passes that to a downloader and runs again after a result, until finish() or an error.
 * abort() gives the slot back and starts waiting rows. A bound child row fetches a video for its
 * course row with that row's slot; a mirror row merely displays the course row's transfer. The
 * shared lists have no lock, so rows stay on the GUI thread.
 */
#include "ZMVDownloadWidget.h"
#include "ui_ZMVDownloadWidget.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>
#include <utility>
#include "ZMVCourseFileNames.h"
#include "ZMVDownloader.h"
#include "ZMVFileWriter.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVPageDownloads.h"
#include "ZMVPaths.h"
#include "ZMVProgressBar.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "ZMVNotificationManager.h"

// Rows holding one of the kMaxRunning slots. Change it through the methods below: a row that
// leaves without startFirstWaiting() being called would leave the queue standing.
QVector<ZMVDownloadWidget *> ZMVDownloadWidget::s_runningDownloads;
// Every living row, from constructor to destructor; fetcherOf() searches it to find out who is
// fetching a video.
QList<ZMVDownloadWidget *> ZMVDownloadWidget::s_rows;
QQueue<ZMVDownloadWidget *> ZMVDownloadWidget::s_waitingDownloads;
// The icons are made by the first row and shared by the later ones; they cannot be made before the
// application exists.
QIcon *ZMVDownloadWidget::s_playIcon = nullptr;
QIcon *ZMVDownloadWidget::s_retryIcon = nullptr;
ZMVDownloadWidget::AnnounceObserver ZMVDownloadWidget::s_observer;

namespace {
const char kButtonIdleStyle[] = "QPushButton {background-color: #181a21;color:#e7e7e7;border: 0;}";
const char kButtonWaitingStyle[] = "QPushButton {background-color: #181a21;color:#ac5e7f;border: 0;}";
const char kButtonRetryStyle[] = "QPushButton {background-color: #181a21;color:#fd951d;border: 0;}";
const char kArrowRight[] = ":/ZMVMainWindow/Resources/arrow_grey_right.png";
const char kArrowDown[] = ":/ZMVMainWindow/Resources/arrow_grey_down.png";

// True when one video of the course has no local file.
bool missesAFile(const ZMVPurchase &course)
{
    // Decides whether a finished row may still be clicked for another try.
    for (const ZMVVideoFile &video : course.files)
        if (video.ZMVPath.isEmpty())
            return true;
    return false;
}

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// The retry button's tooltip tells why the row failed (for a connection
// failure, the only place that does). The row's plain "background-color:
// transparent;" reaches that tooltip too, which then shows black with the
// reason's black text on it: the widget around the button gives its
// tooltips the colours of the program's tooltip bubble. (Set on that widget,
// which has no style of its own: a second style set on a widget before it is
// polished may go unseen.)
const char kToolTipStyle[] = "QToolTip { color: #ffffff; background-color: #35363c; "
                             "border: 1px solid #4b4c53; padding: 1px 3px; }";
} // namespace

// The row works on its own copy of the course, which startDownload() brings up to date. With a
// parentRow it is a child row, expected to hold a single video.
ZMVDownloadWidget::ZMVDownloadWidget(ZMVPageDownloads *page, QWidget *parent, const ZMVPurchase &course,
                                     ZMVDownloadWidget *parentRow)
    : QWidget(parent), ui(new Ui::ZMVDownloadWidget), m_page(page), m_purchase(course), m_parentRow(parentRow)
{
    // Must come before the error look at the end of this constructor, which already uses the retry
    // icon.
    if (!s_playIcon) {
        s_playIcon = new QIcon(QStringLiteral(":/ZMVMainWindow/Resources/icon_play.png"));
        s_retryIcon = new QIcon(QStringLiteral(":/ZMVMainWindow/Resources/retry.png"));
    }
    s_rows.append(this);
    ui->setupUi(this);
    ui->buttonLayout->setStyleSheet(QLatin1String(kToolTipStyle));
    ui->expand->setIcon(QIcon(QLatin1String(kArrowRight)));
    ui->button->setFixedSize(116, 25);
    ui->button->setStyleSheet(QLatin1String(kButtonIdleStyle));
    ui->softwares->setText(m_purchase.softwares);
    QString title = m_purchase.title;
    if (m_purchase.files.size() > 1)
        title += QStringLiteral(" [ %1 ").arg(m_purchase.files.size()) + tr("vidéos") + QStringLiteral(" ]");
    setTitleText(title);
    setCommentText(QString());
    // A long text (a failure's reason and folder) is cut at the row's end
    // instead of widening the page past the window; the space at the end of
    // the row goes to it first.
    ui->comment->setMinimumWidth(1);
    ui->horizontalSpacer->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A course row gives up the indent that sets child rows apart; a spacer resized after it was
    // added takes effect once its layout is invalidated.
    if (!m_parentRow) {
        ui->indent->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        ui->horizontalLayout->invalidate();
    }
    // One connection serves the whole life of the button: the looks change m_clickTarget rather
    // than reconnecting, and ClickNone makes a click do nothing.
    connect(ui->button, &QPushButton::clicked, this, [this] {
        if (m_clickTarget == ClickDownload)
            onClickDownload();
        else if (m_clickTarget == ClickTitle)
            onClickTitle();
    });
    m_clickTarget = ClickDownload;
    if (m_purchase.files.size() > 1)
        connect(ui->expand, &QPushButton::clicked, this, &ZMVDownloadWidget::onClickExpand);
    else
        ui->expand->hide();
    // The child row of a video that failed tells why its course row failed it.
    if (m_parentRow && !m_purchase.files.isEmpty()) {
        const quint32 fileId = quint32(m_purchase.files.firstKey());
        if (m_parentRow->m_failedVideos.contains(fileId))
            setToError(m_parentRow->m_failureReasons.value(fileId));
    }
}

// The row leaves the queue before abort(), because abort() starts waiting rows and could otherwise
// start the one being destroyed.
ZMVDownloadWidget::~ZMVDownloadWidget()
{
    // A row that goes away leaves the queue and its slot in every case: the
    // shared lists never keep a pointer to a deleted row.
    s_waitingDownloads.removeAll(this);
    abort();
    s_rows.removeAll(this);
    // Each child forgets this row before it is stopped, so that its own clean-up does not reach
    // back into a half-destroyed parent.
    for (ZMVDownloadWidget *child : std::as_const(m_childRows)) {
        child->m_parentRow = nullptr;
        child->setDisconnected();
    }
    if (m_parentRow) {
        if (m_parentRow->m_mirrorRow == this)
            m_parentRow->m_mirrorRow = nullptr;
        for (auto it = m_parentRow->m_childRows.begin(); it != m_parentRow->m_childRows.end();) {
            if (it.value() == this)
                it = m_parentRow->m_childRows.erase(it);
            else
                ++it;
        }
    }
    if (m_progressBar)
        m_progressBar->stopMirroring();
    ui->button->blockSignals(true);
    delete ui;
}

QWidget *ZMVDownloadWidget::widget() { return this; }

quint32 ZMVDownloadWidget::mivoId() const { return m_purchase.id; }

ZMVPurchase ZMVDownloadWidget::purchase() const { return m_purchase; }

QVector<ZMVDownloadWidget *> ZMVDownloadWidget::runningRows() { return s_runningDownloads; }

QList<ZMVDownloadWidget *> ZMVDownloadWidget::waitingRows() { return s_waitingDownloads; }

void ZMVDownloadWidget::clearWaitingQueue() { s_waitingDownloads.clear(); }

void ZMVDownloadWidget::setAnnounceObserver(AnnounceObserver observer) { s_observer = std::move(observer); }

// The lists hold non-const pointers, hence the cast; the row is only compared, not changed.
bool ZMVDownloadWidget::isRunning() const { return s_runningDownloads.contains(const_cast<ZMVDownloadWidget *>(this)); }

bool ZMVDownloadWidget::isWaiting() const { return s_waitingDownloads.contains(const_cast<ZMVDownloadWidget *>(this)); }

// A course row whose child fetches for it holds no slot itself, so waiting for the child has to
// count as busy too.
bool ZMVDownloadWidget::isBusy() const { return isRunning() || isWaiting() || m_waitingForChild; }

// Tells whether the course row is fetching this child row's video at this moment. If so, it also
// makes this row the mirror, so that a refused click leaves the row showing the running transfer.
bool ZMVDownloadWidget::showsCourseTransfer()
{
    if (!m_parentRow || m_purchase.files.isEmpty()
        || fetcherOf(m_purchase.id, quint32(m_purchase.files.firstKey())) != m_parentRow)
        return false;
    if (m_parentRow->m_mirrorRow != this) {
        m_parentRow->m_mirrorRow = this;
        m_parentRow->syncMirror();
    }
    return true;
}

// Passes this row's slot to another row without going through the queue, so that no waiting row
// can slip in between.
void ZMVDownloadWidget::handSlotTo(ZMVDownloadWidget *other)
{
    s_waitingDownloads.removeAll(other);
    if (other->isRunning()) {
        // It has a slot of its own already: this one goes to the queue.
        if (s_runningDownloads.removeAll(this) > 0)
            startFirstWaiting();
        return;
    }
    // Replaced in place, the number of running rows stays the same even when all slots are taken.
    // A row without a slot can only give the other one a free slot; if there is none, the other
    // row gets nothing and its nextDownload() reports that.
    const int index = int(s_runningDownloads.indexOf(this));
    if (index >= 0)
        s_runningDownloads[index] = other;
    else if (s_runningDownloads.size() < kMaxRunning)
        s_runningDownloads.append(other);
}

// Ends this child row's work for its course row; the course row, unless
// either row was stopped meanwhile.
ZMVDownloadWidget *ZMVDownloadWidget::unbindCourseRow()
{
    if (!isBoundChild())
        return nullptr;
    ZMVDownloadWidget *course = m_parentRow;
    // Cleared first, so that a second call for the same piece of work finds nothing bound and
    // returns null.
    m_boundToParent = false;
    course->m_waitingForChild = false;
    if (course->m_progressBar)
        course->m_progressBar->stopMirroring();
    if (m_stopped || course->m_stopped)
        return nullptr;
    return course;
}

// Call it before abort(): abort() would give the slot to the queue, and the course row could not
// go on with its next video.
ZMVDownloadWidget *ZMVDownloadWidget::releaseCourseRow()
{
    ZMVDownloadWidget *course = unbindCourseRow();
    if (course)
        handSlotTo(course);
    return course;
}

// Does nothing for a row that is not bound, so failure paths can call it without asking first.
void ZMVDownloadWidget::failCourseRow(const QString &error)
{
    ZMVDownloadWidget *course = unbindCourseRow();
    if (!course)
        return;
    course->setToError(error);
    course->abort();
}

// For reasons worth reading in the row itself. Call it after setToError(), which hides the
// comment; the tooltip carries the full text when the row cuts it.
void ZMVDownloadWidget::showErrorText(const QString &text)
{
    if (m_stopped)
        return;
    ui->comment->setText(text);
    ui->comment->setToolTip(text);
    ui->comment->show();
}

// Takes seconds. 7500 gives 2 hours and a rest of 300, shown as 5 minutes. A rest of up to 60 is
// told in seconds and 61 already as 1 minute; 0 or less is shown as 1 second.
QString ZMVDownloadWidget::estimateText(qint64 remaining)
{
    if (remaining < 0)
        remaining = 0;
    QString text = tr("( temps estimé : ");
    const qint64 hours = remaining / 3600;
    if (hours > 1)
        text += QString::number(hours) + tr(" heures et ");
    else if (hours == 1)
        text += QStringLiteral("1") + tr(" heure et ");
    const qint64 rest = remaining - 3600 * hours;
    if (rest <= 60) {
        text += rest < 2 ? tr("1 seconde") : QString::number(rest) + tr(" secondes");
    } else {
        const qint64 minutes = rest / 60;
        text += minutes < 2 ? tr("1 minute") : QString::number(minutes) + tr(" minutes");
    }
    return text + QStringLiteral(" )");
}

// Failures after which a course goes on with its next video. Other codes, a timeout for instance,
// stop the whole row.
bool ZMVDownloadWidget::isSkipCode(QNetworkReply::NetworkError code)
{
    return code == QNetworkReply::ConnectionRefusedError || code == QNetworkReply::HostNotFoundError
           || code == QNetworkReply::ContentAccessDenied
           || code == QNetworkReply::ContentOperationNotPermittedError;
}

// ------------------------------------------------------------------ display

void ZMVDownloadWidget::setTitleText(const QString &text, bool error)
{
    // The plain text is kept apart from the label, which may hold markup, so that each look can
    // draw the title again from it.
    m_titleText = text;
    if (error) {
        // Titles come from the network: escaped before they are shown as rich text.
        ui->title->setTextFormat(Qt::RichText);
        ui->title->setText(QStringLiteral("<i style=\"color:#fd951d;\">") + text.toHtmlEscaped()
                           + QStringLiteral("</i>"));
    } else {
        ui->title->setTextFormat(Qt::PlainText);
        ui->title->setText(text);
    }
}

// Also drops the tooltip left by showErrorText(), which would otherwise explain a failure that is
// over.
void ZMVDownloadWidget::setCommentText(const QString &text)
{
    ui->comment->setText(text);
    ui->comment->setToolTip(QString());
}

QString ZMVDownloadWidget::titleText() const { return m_titleText; }

QString ZMVDownloadWidget::buttonText() const { return ui->button->text(); }

QString ZMVDownloadWidget::commentText() const { return ui->comment->text(); }

// Asks for the button's own state: isVisible() would also be false whenever the page around it is
// not on screen.
bool ZMVDownloadWidget::buttonShown() const { return !ui->button->isHidden(); }

ZMVProgressBar *ZMVDownloadWidget::makeProgressBar(ZMVDownloadWidget *row)
{
    auto *bar = new ZMVProgressBar(row);
    row->ui->horizontalLayout_2->insertWidget(1, bar);
    bar->hide();
    return bar;
}

// The bar is made when first needed, so every use of m_progressBar outside a transfer has to
// expect null.
void ZMVDownloadWidget::ensureProgressBar()
{
    if (!m_progressBar)
        m_progressBar = makeProgressBar(this);
}

// Copies what this row shows to its mirror row. Nothing keeps the two in step by itself, so call
// it after a change of bar, button or comment.
void ZMVDownloadWidget::syncMirror()
{
    if (!m_mirrorRow)
        return;
    if (m_progressBar && !m_mirrorRow->m_progressBar)
        m_mirrorRow->m_progressBar = makeProgressBar(m_mirrorRow);
    if (m_progressBar) {
        m_mirrorRow->m_progressBar->setVisible(!m_progressBar->isHidden());
        m_mirrorRow->m_progressBar->setDisplayedValue(m_progressBar->displayedValue());
    }
    // Done once per transfer. The mirror becomes clickable again when setToError() or finish()
    // gives it another click target.
    if (m_mirrorRow->m_clickTarget != ClickNone) {
        // The video is this row's transfer: a click on the mirror row would
        // only start it a second time.
        m_mirrorRow->m_clickTarget = ClickNone;
        m_mirrorRow->ui->button->setIcon(QIcon());
        m_mirrorRow->ui->button->setStyleSheet(QLatin1String(kButtonWaitingStyle));
        m_mirrorRow->ui->button->setCursor(Qt::ArrowCursor);
        m_mirrorRow->ui->button->setToolTip(QString());
    }
    m_mirrorRow->ui->button->setText(ui->button->text());
    m_mirrorRow->ui->button->setVisible(!ui->button->isHidden());
    m_mirrorRow->ui->comment->setVisible(!ui->comment->isHidden());
    m_mirrorRow->ui->comment->setText(ui->comment->text());
}

// Null when no video is chosen (-1) or the chosen one has left the course. The pointer leads into
// m_purchase.files and is not to be kept across changes of that map.
const ZMVVideoFile *ZMVDownloadWidget::currentVideoFile() const
{
    auto it = m_purchase.files.constFind(m_currentVideo);
    return it == m_purchase.files.constEnd() ? nullptr : &it.value();
}

quint32 ZMVDownloadWidget::currentFileId() const { return quint32(m_currentVideo); }

void ZMVDownloadWidget::addFailed(quint32 fileId, const QString &reason)
{
    // A video is listed once however often it fails, and the latest reason wins. finish() compares
    // the length of this list with the number of videos, so a duplicate would make a course look
    // wholly failed.
    if (!m_failedVideos.contains(fileId))
        m_failedVideos.append(fileId);
    m_failureReasons.insert(fileId, reason);
}

void ZMVDownloadWidget::removeFailed(quint32 fileId)
{
    m_failedVideos.removeAll(fileId);
    m_failureReasons.remove(fileId);
}

// The failed lists after a failure of the current video.
void ZMVDownloadWidget::recordFailure(const QString &reason)
{
    // Without a chosen video there is no id to file the reason under.
    if (m_currentVideo < 0)
        return;
    // A child row's failure is filed with its course row, where the constructor of a new child row
    // looks for it.
    if (!m_stopped && m_parentRow)
        m_parentRow->addFailed(currentFileId(), reason);
    // A course row that was never expanded keeps the reason itself, so that the child rows made
    // later can show it.
    if (!m_parentRow && m_purchase.files.size() > 1 && m_childRows.isEmpty())
        addFailed(currentFileId(), reason);
}

void ZMVDownloadWidget::removePartialFile()
{
    if (!m_targetFile.isEmpty())
        QFile::remove(ZMVCourseFileNames::partialName(m_targetFile));
}

// ------------------------------------------------------------------ queue

void ZMVDownloadWidget::onClickDownload()
{
    // The checks run from the outside in: no connection, already at work or displayed as a mirror,
    // nothing left to fetch. Only then does the row change its look.
    if (!ZMVPurchaseVideoManager::instance()->isOnline()) {
        if (m_page)
            m_page->showNoConnectionDialog();
        return;
    }
    if (isBusy() || showsCourseTransfer())
        return;
    // A finished row has nothing more to fetch unless a video failed.
    if (m_finished && !missesAFile(m_purchase))
        return;

    // Before the start, because startDownload() can fail at once and its error look must be the
    // last one applied.
    showWaitingLook();
    if (s_runningDownloads.size() >= kMaxRunning)
        s_waitingDownloads.enqueue(this);
    else
        startDownload();
}

// Used both for a place in the queue and for the moment until the address arrives.
void ZMVDownloadWidget::showWaitingLook()
{
    ui->softwares->show();
    ui->separator->show();
    ui->button->setIcon(QIcon());
    ui->button->setStyleSheet(QLatin1String(kButtonWaitingStyle));
    ui->button->setText(tr("en attente"));
    ui->button->setToolTip(QString());
    ui->button->setCursor(Qt::ArrowCursor);
    // No click target while waiting, so that a second click cannot put the row in the queue twice.
    m_clickTarget = ClickNone;
    ui->title->setStyleSheet(QStringLiteral("color:#e7e7e7;"));
    // Draws the title without the error style that an earlier failure may have left.
    setTitleText(m_titleText);
    if (isBoundChild())
        m_parentRow->ui->button->setText(tr("en attente"));
    syncMirror();
}

// Begins a new run with the library's current data, so that videos which got a file since the row
// was made are not fetched again.
void ZMVDownloadWidget::startDownload()
{
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    auto current = purchases.constFind(qint32(m_purchase.id));
    // A course that left the library meanwhile keeps the row's own copy.
    if (current != purchases.constEnd()) {
        if (!m_parentRow) {
            m_purchase = current.value();
        } else {
            for (auto it = m_purchase.files.begin(); it != m_purchase.files.end(); ++it) {
                auto known = current->files.constFind(it.key());
                if (known != current->files.constEnd()) {
                    // The entry is replaced as a whole, so the title this child row displays is
                    // put aside and restored.
                    const QString title = it->title;
                    *it = known.value();
                    it->title = title;
                }
            }
        }
    }
    m_currentIndex = 0;
    m_currentVideo = -1;
    // Videos passed over in an earlier run get a new chance. The failed list stays: an entry
    // leaves it when its video arrives.
    m_skippedThisRun.clear();
    m_errorMessage.clear();
    m_finished = false;
    nextDownload();
}

// Fills free slots in the order of the clicks. A started row may end at once, and its abort() then
// calls this again; the loop stays correct because it reads both lists anew on each turn. Stopped
// rows simply drop out of the queue.
void ZMVDownloadWidget::startFirstWaiting()
{
    while (s_runningDownloads.size() < kMaxRunning && !s_waitingDownloads.isEmpty()) {
        ZMVDownloadWidget *row = s_waitingDownloads.dequeue();
        if (!row->m_stopped)
            row->startDownload();
    }
}

// One step of the run: take a slot if the row has none, choose a video, then let a child row fetch
// it, attach to a transfer already under way, or fetch it here. It returns at once; the result
// handlers call it again.
void ZMVDownloadWidget::nextDownload()
{
    // A row finished meanwhile (the page finishes a course whose last file
    // arrived while its child row fetched it) has nothing to fetch: a slot it
    // was handed goes on to the queue.
    if (m_stopped || m_finished) {
        abort();
        return;
    }
    // A mirror still attached belongs to the previous video and must not show the progress of the
    // next one.
    releaseMirror();
    m_waitingForChild = false;
    if (!isRunning() && s_runningDownloads.size() < kMaxRunning)
        s_runningDownloads.append(this);
    // No slot was handed over and none is free: the row ends with an error, and so does a course
    // row that was waiting for it.
    if (!isRunning()) {
        setToError(tr("télechargement annulé"));
        abort();
        failCourseRow(tr("télechargement annulé"));
        return;
    }

    // Videos a child row fetched on its own are complete here too.
    for (auto child = m_childRows.constBegin(); child != m_childRows.constEnd(); ++child) {
        auto own = m_purchase.files.find(qint32(child.key()));
        const ZMVVideoFile *done = child.value()->m_purchase.files.isEmpty()
                                       ? nullptr : &child.value()->m_purchase.files.first();
        if (own != m_purchase.files.end() && own->ZMVPath.isEmpty() && done && !done->ZMVPath.isEmpty())
            own->ZMVPath = done->ZMVPath;
    }

    // The missing video with the smallest order; on a tie the smallest file id.
    qint32 chosen = -1;
    quint32 chosenOrder = 0;
    // The map runs by rising file id and the comparison is strict, so the first of equals stays.
    // Files 121 (order 2), 122 (order 1) and 123 (order 1) give 122, then 123, then 121.
    for (auto it = m_purchase.files.constBegin(); it != m_purchase.files.constEnd(); ++it) {
        if (!it->ZMVPath.isEmpty() || m_skippedThisRun.contains(quint32(it.key())))
            continue;
        if (chosen < 0 || quint32(it->order) < chosenOrder) {
            chosen = it.key();
            chosenOrder = quint32(it->order);
        }
    }
    if (chosen < 0) {
        // Every video failed and none is on disk: nothing to announce or
        // play, the row offers a new try.
        const bool noneOnDisk = !m_purchase.files.isEmpty()
            && std::all_of(m_purchase.files.cbegin(), m_purchase.files.cend(),
                           [](const ZMVVideoFile &v) { return v.ZMVPath.isEmpty(); });
        // With at least one file on disk the row finishes normally, even if other videos were
        // passed over.
        if (!m_parentRow && noneOnDisk) {
            setToError(tr("Erreur - aucune vidéo n'a pu être téléchargée"));
            abort();
            return;
        }
        finish();
        return;
    }
    m_currentVideo = chosen;
    m_currentIndex = int(std::distance(m_purchase.files.constBegin(), m_purchase.files.constFind(chosen)));
    // -1 stands for a length not yet announced; without this reset the new file would be checked
    // against the previous video's size.
    m_totalBytes = -1;

    ensureProgressBar();
    // The course row shows the child's bar value through mirroring instead of keeping a count of
    // its own.
    if (isBoundChild()) {
        m_parentRow->ensureProgressBar();
        m_parentRow->m_progressBar->mirrorFrom(m_progressBar);
    }

    const QString shownTitle = m_purchase.files.size() > 1
        ? m_purchase.title + QStringLiteral(" [ %1 / %2 ").arg(m_currentIndex).arg(m_purchase.files.size())
              + tr("vidéos") + QStringLiteral(" ]")
        : m_purchase.title;

    // Child rows have no children, so only a course row can hand its video on.
    ZMVDownloadWidget *child = m_parentRow ? nullptr : m_childRows.value(quint32(chosen), nullptr);
    if (child) {
        // The child row of this video fetches it with this row's slot (or
        // with its own when it runs already); this row shows its state and
        // goes on when the child row is done.
        child->m_boundToParent = true;
        // Both flags are set before the child starts, since its handlers read them and may run
        // before startDownload() returns.
        m_waitingForChild = true;
        // Read before the slot changes hands: afterwards the child is in the running list in
        // either case, and a transfer under way would be started again.
        const bool childRuns = child->isRunning();
        handSlotTo(child);
        if (!childRuns) {
            child->showWaitingLook();
            child->startDownload();
        }
        if (!m_waitingForChild || !child->m_boundToParent)
            return;     // the child row ended at once and this row went on
        ui->button->setText(child->ui->button->text());
        ui->button->show();
        m_progressBar->hide();
        setCommentText(child->ui->comment->text());
        m_progressBar->setDisplayedValue(0);
        setTitleText(shownTitle);
        ui->comment->show();
        return;
    }

    // One video is never fetched twice at once: a row whose video another
    // row is fetching leaves that transfer alone.
    if (ZMVDownloadWidget *fetcher = fetcherOf(m_purchase.id, quint32(chosen)); fetcher && fetcher != this) {
        // The slot is freed first; this row transfers nothing and would block a waiting one.
        abort();
        if (fetcher == m_parentRow) {
            // The course row fetches it: this row shows that transfer.
            fetcher->m_mirrorRow = this;
            fetcher->syncMirror();
        } else {
            setToError(tr("Erreur - vidéo déjà en cours de téléchargement"));
        }
        return;
    }

    m_progressBar->setDisplayedValue(0);
    const ZMVVideoFile &video = m_purchase.files[chosen];
    const QString courseTitle = m_purchase.courseTitle.isEmpty() ? m_purchase.title : m_purchase.courseTitle;
    m_targetFile = ZMVCourseFileNames::videoPath(videoFolder(), m_purchase.id, courseTitle, video.fileId, video.title);
    setTitleText(shownTitle);

    // A course folder that cannot be made stops the row with the reason,
    // before anything is asked of the service.
    const QString folder = QFileInfo(m_targetFile).absolutePath();
    if (const int error = ZMVFileWriter::makeFolder(folder)) {
        const QString reason = ZMVDownloader::writeErrorText(error, folder);
        // The failure is recorded before the row is stopped, so that the course row knows the
        // reason for this video.
        recordFailure(reason);
        stopOnFailure(reason, true);
        return;
    }

    // Both objects exist from here on, which makes fetcherOf() report this row as the one fetching
    // the video while the address is still awaited. They have no parent: the handlers below or
    // abort() delete them.
    m_downloader = new ZMVDownloader;
    m_request = new ZMVHTTPRequest;

    connect(m_downloader, &ZMVDownloader::successDownload, this, &ZMVDownloadWidget::onSuccessDownload);
    connect(m_downloader, &ZMVDownloader::errorDownload, this, &ZMVDownloadWidget::onErrorDownload);
    connect(m_downloader, &ZMVDownloader::progressDownload, this, &ZMVDownloadWidget::onProgressDownload);
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVDownloadWidget::onSuccessRequest);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVDownloadWidget::onErrorRequest);
    // The bytes go to a temporary name; the final name is given only to a
    // complete file.
    m_downloader->setFileName(ZMVCourseFileNames::partialName(m_targetFile));
    const QString user = unscrambleText(ZMVPurchaseVideoManager::instance()->userId());
    m_request->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerFileUrl"))
                   + QStringLiteral("&user=") + ZMVHTTPRequest::encodeQueryValue(user)
                   + QStringLiteral("&file=") + QString::number(video.fileId));
    ui->comment->show();
}

// ------------------------------------------------------------------ address

void ZMVDownloadWidget::onSuccessRequest(QString text)
{
    // Deleted later and not at once, because this slot is running inside a signal of that very
    // object.
    if (m_request) {
        m_request->deleteLater();
        m_request = nullptr;
    }
    ZMVJsonParser parser;
    parser.parse(text);
    const QString address = parser.value(QStringLiteral("url")).toString();
    // An answer without an address is treated like a failed request, so both end in the same
    // clean-up.
    if (address.isEmpty() || !m_downloader) {
        onErrorRequest(QNetworkReply::ProtocolFailure, QStringLiteral("no file address"));
        return;
    }
    setCommentText(tr("( Début du téléchargement )"));
    m_downloader->download(address);
    // Both times start together; the estimate divides by the time since this moment.
    m_startTime = m_lastEstimateTime = now();
    ui->button->hide();
    m_progressBar->show();
    if (isBoundChild()) {
        m_parentRow->ui->button->hide();
        m_parentRow->ensureProgressBar();
        m_parentRow->m_progressBar->show();
        m_parentRow->setCommentText(ui->comment->text());
    }
    syncMirror();
}

// Every cause gets the same message, which is why code and text are not used. setToError() comes
// before abort(), because abort() releases the mirror row with the message stored there.
void ZMVDownloadWidget::onErrorRequest(QNetworkReply::NetworkError code, QString text)
{
    Q_UNUSED(code)
    Q_UNUSED(text)
    setToError(tr("Erreur - connexion impossible"));
    recordFailure(tr("Erreur - connexion impossible"));
    abort();
    // The course row waited for this row: it stops as well.
    failCourseRow(tr("Erreur - connexion impossible"));
}

// ------------------------------------------------------------------ transfer

void ZMVDownloadWidget::onProgressDownload(qint64 received, qint64 total)
{
    // Kept for onSuccessDownload(), which compares it with the size of the written file.
    m_totalBytes = total;
    // Without an announced length neither a share nor a remaining time exists.
    if (total > 0 && m_progressBar)
        m_progressBar->setDisplayedValue(unsigned(qBound(qint64(0), received * 100 / total, qint64(100))));
    // Whole seconds, so the test against m_lastEstimateTime renews the text at most once a second.
    const qint64 current = now();
    const qint64 elapsed = current - m_startTime;

    if (isBoundChild()) {
        m_parentRow->ui->comment->show();
        m_parentRow->ensureProgressBar();
        m_parentRow->m_progressBar->show();
        m_parentRow->ui->button->hide();
        // Attaches the course row's bar again if it follows another source; an unchanged one is
        // left alone.
        if (m_progressBar && m_parentRow->m_progressBar->source() != m_progressBar)
            m_parentRow->m_progressBar->mirrorFrom(m_progressBar);
    }

    QString text;
    if (elapsed < 2) {
        text = tr("( Calcul du temps restant... )");
    } else if (current > m_lastEstimateTime && received > 0 && total > 0) {
        // Bytes left times seconds per byte, multiplied first because whole-number division would
        // lose the fraction: 30 of 120 MB after 10 seconds give 90 * 10 / 30 = 30 seconds. The
        // test for received above 0 prevents a division by zero.
        text = estimateText((total - received) * elapsed / received);
        m_lastEstimateTime = current;
    }
    syncMirror();
    // An empty text means no new estimate is due; the previous one stays in place.
    if (!text.isEmpty()) {
        setCommentText(text);
        if (isBoundChild())
            m_parentRow->setCommentText(text);
    }
}

// Checks the file, gives it its final name, records the path in the row, its mirror and the
// library, and then lets the run continue.
void ZMVDownloadWidget::onSuccessDownload()
{
    const quint32 fileId = currentFileId();
    if (m_parentRow)
        m_parentRow->removeFailed(fileId);
    removeFailed(fileId);

    // With an announced length the file must have exactly that size; without
    // one the transfer's own result decides.
    const QString partial = ZMVCourseFileNames::partialName(m_targetFile);
    const QFileInfo written(partial);
    bool complete = written.exists() && (m_totalBytes <= 0 || written.size() == m_totalBytes);
    if (complete) {
        // QFile::rename() does not replace an existing file, so an older one has to go first.
        if (QFileInfo::exists(m_targetFile))
            QFile::remove(m_targetFile);
        complete = QFile::rename(partial, m_targetFile);
    }
    if (!complete || !currentVideoFile()) {
        // The downloader is still held here on purpose: abort() removes the partial file only when
        // there is one.
        setToError(tr("Erreur - fichier corrompu"));
        abort();
        failCourseRow(tr("Erreur - fichier corrompu"));
        return;
    }

    if (m_downloader) {
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    ZMVVideoFile &video = m_purchase.files[m_currentVideo];
    video.ZMVPath = m_targetFile;

    syncMirror();
    if (m_mirrorRow) {
        // Detached before it finishes, so that the next nextDownload() does not find it and mark
        // it as failed.
        ZMVDownloadWidget *mirror = m_mirrorRow;
        m_mirrorRow = nullptr;
        auto own = mirror->m_purchase.files.find(qint32(fileId));
        if (own != mirror->m_purchase.files.end())
            own->ZMVPath = m_targetFile;
        mirror->finish();
    }

    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    // A child row's copy holds its one video; the library is given the whole course.
    const ZMVPurchase &course = m_parentRow ? m_parentRow->m_purchase : m_purchase;
    // A video hidden earlier is shown again now that its file is back.
    manager->setVideoHidden(course.id, fileId, false);
    manager->setVideoPath(course, video);

    if (!m_parentRow) {
        nextDownload();
        return;
    }
    if (isBoundChild()) {
        // Without this the course row would still see the video as missing and choose it again.
        auto own = m_parentRow->m_purchase.files.find(qint32(fileId));
        if (own != m_parentRow->m_purchase.files.end())
            own->ZMVPath = m_targetFile;
    }
    // A bound child row hands the course row its slot back and the course
    // row goes on.
    finish();
}

// Decides between passing over the video and stopping the row. The write error is read first,
// while the downloader still exists.
void ZMVDownloadWidget::onErrorDownload(QNetworkReply::NetworkError code, QString text)
{
    const quint32 fileId = currentFileId();
    // A file that cannot be written stops the row with the reason, which
    // names the folder; the other failures keep the short retry message.
    const bool writeFailed = m_downloader && !m_downloader->writeError().isEmpty();
    const QString message = writeFailed ? text : tr("Erreur - connexion coupée");
    recordFailure(message);

    // A video the service refuses is passed over: the course goes on with its
    // next video.
    if (!m_stopped && !m_parentRow && m_purchase.files.size() > 1 && isSkipCode(code)) {
        if (m_downloader) {
            m_downloader->deleteLater();
            m_downloader = nullptr;
        }
        // Needed here because this path keeps the slot and does not go through abort(), which
        // would remove the file.
        removePartialFile();
        releaseMirror(message);
        // recordFailure() skips a course row that has child rows, so the failure is filed here for
        // both cases; the skip list then keeps nextDownload() from choosing the same video again.
        addFailed(fileId, message);
        m_skippedThisRun.append(fileId);
        nextDownload();
        return;
    }

    if (isBoundChild() && !m_stopped && isSkipCode(code)) {
        setToError(message);
        syncMirror();
        releaseMirror(message);
        // The course row passes over the refused video and goes on with
        // this row's slot.
        m_parentRow->addFailed(fileId, message);
        m_parentRow->m_skippedThisRun.append(fileId);
        // The order matters: the slot moves to the course row, abort() cleans up without waking
        // the queue, and only then does the course row start its next video.
        ZMVDownloadWidget *course = releaseCourseRow();
        abort();
        if (course)
            course->nextDownload();
        return;
    }
    stopOnFailure(message, writeFailed);
}

// The common end of a failure that stops the row, and with it the course row it works for.
void ZMVDownloadWidget::stopOnFailure(const QString &message, bool showReason)
{
    setToError(message);
    if (showReason)
        showErrorText(message);
    syncMirror();
    releaseMirror(message);
    // Remembered now, because failCourseRow() ends the binding and sets the course row's error
    // look, which would hide a reason shown earlier.
    ZMVDownloadWidget *course = isBoundChild() ? m_parentRow : nullptr;
    abort();
    failCourseRow(message);
    if (course && showReason)
        course->showErrorText(message);
}

// Ends the mirror's display with the best reason at hand: the given one, else this row's last
// error, else the cancelled text. The pointer is cleared first, and a mirror that has finished
// keeps its look.
void ZMVDownloadWidget::releaseMirror(const QString &reason)
{
    ZMVDownloadWidget *mirror = std::exchange(m_mirrorRow, nullptr);
    if (!mirror || mirror->m_finished)
        return;
    if (!reason.isEmpty())
        mirror->setToError(reason);
    else if (!m_errorMessage.isEmpty())
        mirror->setToError(m_errorMessage);
    else
        mirror->setToError(tr("télechargement annulé"));
}

// A row counts as fetching while it holds a request or a downloader; queued rows and course rows
// waiting for a child do not.
ZMVDownloadWidget *ZMVDownloadWidget::fetcherOf(quint32 courseId, quint32 fileId)
{
    for (ZMVDownloadWidget *row : std::as_const(s_rows))
        if ((row->m_downloader || row->m_request) && row->m_purchase.id == courseId
            && row->m_currentVideo == qint32(fileId))
            return row;
    return nullptr;
}

// Changes the look and the click target only; the caller frees the slot with abort(). A stopped
// row stores the message but leaves its widgets alone.
void ZMVDownloadWidget::setToError(QString error)
{
    m_errorMessage = error;
    if (m_stopped)
        return;
    ui->softwares->hide();
    ui->separator->hide();
    ui->comment->hide();
    ui->button->show();
    ui->button->setText(tr("Relancer"));
    ui->button->setToolTip(error);
    ui->button->setStyleSheet(QLatin1String(kButtonRetryStyle));
    ui->button->setIcon(*s_retryIcon);
    ui->button->setIconSize(QSize(10, 10));
    ui->button->setCursor(Qt::PointingHandCursor);
    setTitleText(m_titleText, true);
    if (m_progressBar)
        m_progressBar->hide();
    m_clickTarget = ClickDownload;
}

// Shows the row as done, passes the slot on and announces the result. Videos may still have
// failed: then the row unfolds, so that the child rows can tell why.
void ZMVDownloadWidget::finish()
{
    QString title = m_purchase.title;
    if (m_purchase.files.size() > 1)
        title += QStringLiteral(" [ %1 ").arg(m_purchase.files.size()) + tr("vidéos") + QStringLiteral(" ]");
    setTitleText(title);
    setCommentText(QString());
    if (!m_failedVideos.isEmpty() && !m_expanded)
        onClickExpand();
    ui->title->setStyleSheet(QStringLiteral("color: #707070;"));
    if (m_progressBar)
        m_progressBar->hide();
    ui->softwares->hide();
    ui->separator->hide();

    ui->button->setText(QString());
    ui->button->setToolTip(QString());
    ui->button->show();
    ui->button->setIcon(*s_playIcon);
    ui->button->setIconSize(QSize(13, 13));
    ui->button->setCursor(Qt::PointingHandCursor);
    // With one failure among three videos a click opens the course; with three of three there is
    // nothing to open and a click tries again.
    const bool allFailed = m_failedVideos.size() == m_purchase.files.size();
    m_clickTarget = allFailed ? ClickDownload : ClickTitle;

    // Read before releaseCourseRow(), which clears the binding. A bound child is not announced,
    // since its course row announces the course at its own end.
    const bool bound = isBoundChild();
    // The slot goes back to the course row before it could go to the queue.
    ZMVDownloadWidget *course = releaseCourseRow();
    abort();
    if (!bound)
        announce();
    if (m_page)
        m_page->updateBalloon();
    // Set before the course row goes on, and last of all comes that call, because it can run
    // through many further steps.
    m_finished = true;
    if (course)
        course->nextDownload();
}

// A course without software or without videos is announced with -1 for the missing id; otherwise
// the first software and the smallest file id are used.
void ZMVDownloadWidget::announce()
{
    const int softwareId = m_purchase.softwareIDs.isEmpty() ? -1 : int(m_purchase.softwareIDs.first());
    const int videoId = m_purchase.files.isEmpty() ? -1 : int(m_purchase.files.firstKey());
    const QString title = tr("Téléchargement terminé");
    if (s_observer)
        s_observer(title, m_purchase.title, softwareId, videoId);
    ZMVNotificationManager::instance()->notify(title, m_purchase.title, QStringLiteral("Video download finished"),
                                               softwareId, videoId);
}

// Ends whatever the row is doing and can be called at any time: a second call finds no slot and no
// objects. It neither leaves the queue nor changes this row's own look.
void ZMVDownloadWidget::abort()
{
    m_waitingForChild = false;
    releaseMirror();
    const bool heldSlot = s_runningDownloads.removeAll(this) > 0;
    if (m_downloader) {
        ZMVDownloader *downloader = m_downloader;
        // The member is cleared and the signals are cut before the transfer is stopped, so that
        // the interruption does not come back as a download error.
        m_downloader = nullptr;
        disconnect(downloader, nullptr, this, nullptr);
        downloader->abort();
        downloader->deleteLater();
        // An interrupted file never stays behind.
        removePartialFile();
    }
    if (m_request) {
        ZMVHTTPRequest *request = m_request;
        m_request = nullptr;
        disconnect(request, nullptr, this, nullptr);
        request->deleteLater();
    }
    // Whatever the reason a row leaves the running set, its slot goes on.
    if (heldSlot)
        startFirstWaiting();
}

// Stops the row and its children for good: nothing here clears m_stopped again, and later starts,
// errors and queue turns respect it. The queue is left before abort(), which could otherwise pick
// this row.
void ZMVDownloadWidget::setDisconnected()
{
    if (m_parentRow && m_parentRow->m_mirrorRow == this)
        m_parentRow->m_mirrorRow = nullptr;
    m_stopped = true;
    s_waitingDownloads.removeAll(this);
    for (ZMVDownloadWidget *child : std::as_const(m_childRows)) {
        child->m_parentRow = nullptr;
        child->setDisconnected();
    }
    abort();
}

// ------------------------------------------------------------------ children

void ZMVDownloadWidget::onClickExpand()
{
    m_expanded = !m_expanded;
    // Child rows are made on the first unfolding, for videos without a file at that time; later
    // clicks just show or hide them.
    if (m_expanded && m_childRows.isEmpty()) {
        QList<ZMVDownloadWidget *> created;
        const bool busy = m_downloader || m_request;
        for (auto it = m_purchase.files.constBegin(); it != m_purchase.files.constEnd(); ++it) {
            if (!it->ZMVPath.isEmpty())
                continue;
            auto *child = new ZMVDownloadWidget(m_page, parentWidget(), m_purchase.withSingleVideo(it.value()), this);
            m_childRows.insert(quint32(it.key()), child);
            created.append(child);
            // The video already being fetched gets a mirror instead of an offer to start it a
            // second time.
            if (busy && it.key() == m_currentVideo) {
                m_mirrorRow = child;
                syncMirror();
            }
        }
        // Created by rising file id and sorted stably by order, the child rows stand in the
        // sequence in which nextDownload() fetches them.
        std::stable_sort(created.begin(), created.end(), [](ZMVDownloadWidget *a, ZMVDownloadWidget *b) {
            return quint32(a->m_purchase.files.first().order) < quint32(b->m_purchase.files.first().order);
        });
        if (m_page)
            for (int i = 0; i < created.size(); ++i)
                m_page->insertChildRow(this, created.at(i), i + 1);
    }
    for (ZMVDownloadWidget *child : std::as_const(m_childRows))
        child->setVisible(m_expanded);
    ui->expand->setIcon(QIcon(QLatin1String(m_expanded ? kArrowDown : kArrowRight)));
}

// Puts existing child rows at positions 1, 2, 3 and so on below this row again, and gives them the
// visibility that fits the fold state.
void ZMVDownloadWidget::placeChildRows()
{
    int offset = 1;
    for (ZMVDownloadWidget *child : std::as_const(m_childRows)) {
        if (m_page)
            m_page->insertChildRow(this, child, offset++);
        child->setVisible(m_expanded);
    }
}

void ZMVDownloadWidget::requestBind() { m_boundToParent = true; }

void ZMVDownloadWidget::onTimeout() {}

// ------------------------------------------------------------------ play

void ZMVDownloadWidget::onClickTitle()
{
    if (!m_finished)
        return;
    ZMVPageDownloads::openCourse(this, m_purchase);
    // The course is opened while the row still exists. A child row is merely hidden, because its
    // course row still keeps a pointer to it.
    if (!m_parentRow) {
        if (m_page)
            m_page->removeRow(this);
    } else {
        hide();
    }
}

// Order for sorting rows: oldest first (0), newest first (1, also without a page), by name (2) or
// by name reversed (3). The reversed modes swap the operands instead of negating the result, so
// equal rows compare false both ways, as sorting requires.
bool ZMVDownloadWidget::lessThan(const ZMVDownloadWidget *other) const
{
    const int mode = m_page ? m_page->sortMode() : 1;
    switch (mode) {
    case 0:
        return m_purchase.purchaseDate < other->m_purchase.purchaseDate;
    case 1:
        return other->m_purchase.purchaseDate < m_purchase.purchaseDate;
    case 2:
    case 3: {
        // Uses the first software's name, lower-cased and compared byte by byte. A course without
        // software has an empty name and so comes first in mode 2 and last in mode 3.
        auto name = [this](const ZMVPurchase &course) {
            if (course.softwareIDs.isEmpty() || !m_page)
                return QByteArray();
            return m_page->softwareMap().value(qint32(course.softwareIDs.first())).name.toLocal8Bit().toLower();
        };
        const QByteArray own = name(m_purchase);
        const QByteArray theirs = name(other->m_purchase);
        return mode == 2 ? own < theirs : theirs < own;
    }
    default:
        return false;
    }
}
