/*
 * Shows one software's downloaded videos as a paged list of course, chapter and video rows. The
 * library manager holds the data: refresh() takes snapshots of it, buildEntries() turns them into
 * a flat list of (file id, course id) pairs, and onChangePage() builds row widgets for one slice
 * of that list. Sorting, deleting and relinking change the sort mode or the manager's data and
 * then call refresh(), which rebuilds the rows only when the list differs. setSoftware() has to
 * come before the first refresh(), since the software id selects the courses.
 */
#include "ZMVPageDetailSoftware.h"
#include "ui_ZMVPageDetailSoftware.h"
#include "ui_UIDeleteVideoDialog.h"
#include "ui_UIErrorParcourirVideoDialog.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <algorithm>
#include "ZMVAsyncImage.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDetailSoftwareItem.h"
#include "ZMVDialog.h"
#include "ZMVFileChooser.h"
#include "ZMVHTTPRequest.h"
#include "ZMVMainWindow.h"
#include "ZMVPaginationWidget.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVWebLink.h"

namespace {

const int kItemsPerPage = 15;

// The two styles differ only in the background colour, which marks the active sort button.
const char *const kSortNormal =
    "QPushButton\n{\n\tcolor:#b5b7c0;\n\tbackground-color:#0c0c0d;\n\tborder-radius:7px;\t\n   text-align:center;\n}\n\n"
    "QPushButton:hover\n{\n\tcolor:#868688;\n}\n\nQPushButton:!enabled\n{\n\tcolor:#32333a;\n}";
const char *const kSortSelected =
    "QPushButton\n{\n\tcolor:#b5b7c0;\n\tbackground-color:#22242e;\n\tborder-radius:7px;\t\n   text-align:center;\n}\n\n"
    "QPushButton:hover\n{\n\tcolor:#868688;\n}\n\nQPushButton:!enabled\n{\n\tcolor:#32333a;\n}";


} // namespace

// The breadcrumb parent starts as the Qt parent and can be changed later with setParentPage()
// without moving the widget.
ZMVPageDetailSoftware::ZMVPageDetailSoftware(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageDetailSoftware), m_breadcrumbParent(parent)
{
    ui->setupUi(this);

    m_pagination = new ZMVPaginationWidget(this);
    m_pagination->setItemsPerPage(kItemsPerPage);
    m_pagination->setFixedHeight(60);
    ui->layoutControls->addWidget(m_pagination);
    // Runs before the connection below, so a changePage emitted here does not reach
    // onChangePage().
    m_pagination->refresh(0);
    // The class has a signal and a slot both named onChangePage; qOverload picks the slot taking
    // two ints.
    connect(m_pagination, &ZMVPaginationWidget::changePage, this,
            qOverload<int, int>(&ZMVPageDetailSoftware::onChangePage));

    m_thumbnail = new ZMVAsyncImage(this);
    m_thumbnail->setFixedSize(102, 102);
    m_thumbnail->setIconSize(QSize(100, 100));
    m_thumbnail->setStyleSheet(QStringLiteral("border: 1px solid #343434; border-radius:3px;"));
    ui->layoutTitle->insertWidget(0, m_thumbnail);

    // On a short window the left column scrolls, rather than laying its
    // picture over the name and its buttons over one another.
    auto *titleScroll = new QScrollArea(this);
    titleScroll->setObjectName(QStringLiteral("scrollAreaTitle"));
    titleScroll->setFrameShape(QFrame::NoFrame);
    titleScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    titleScroll->setStyleSheet(ui->scrollArea->styleSheet());
    titleScroll->setFixedWidth(ui->widgetTitle->maximumWidth());
    // replaceWidget() hands back the old layout item, which the caller must delete. This frees the
    // item only: widgetTitle lives on and becomes the scroll area's content below.
    delete ui->horizontalLayout->replaceWidget(ui->widgetTitle, titleScroll);
    titleScroll->setWidgetResizable(true);
    titleScroll->setWidget(ui->widgetTitle);

    // The four buttons share one slot, which tells them apart by object name.
    for (QPushButton *button : {ui->buttonSortDate, ui->buttonSortTitre, ui->buttonSortType, ui->buttonSortProgression})
        connect(button, &QPushButton::clicked, this, &ZMVPageDetailSoftware::onClickSort);
    connect(ui->buttonAbo, &QPushButton::clicked, this, &ZMVPageDetailSoftware::onClickAbonnement);
    connect(ui->buttonVisiter, &QPushButton::clicked, this, &ZMVPageDetailSoftware::onClickVisiter);
    connect(ui->buttonSupport, &QPushButton::clicked, this, &ZMVPageDetailSoftware::onClickSupport);
}

ZMVPageDetailSoftware::~ZMVPageDetailSoftware()
{
    // Frees only the struct of pointers; the widgets themselves are children of the page and go
    // with it.
    delete ui;
}

QString ZMVPageDetailSoftware::title()
{
    // A page opened before the library was loaded learns the name later.
    if (m_softwareName.isEmpty()) {
        // An unknown id yields a default software with an empty name, so the lookup is repeated at
        // the next call until a name is found.
        m_softwareName = ZMVPurchaseVideoManager::instance()->softwares().value(qint32(m_softwareId)).name;
        ui->labelName->setText(m_softwareName);
    }
    // The software name itself serves as the translation key; without a translation tr() gives it
    // back unchanged.
    return m_softwareName.isEmpty() ? m_softwareName : tr(m_softwareName.toUtf8().constData());
}

QString ZMVPageDetailSoftware::key()
{
    // Includes the id so that pages of different software have different keys: software 12 gives
    // "detail_software_12".
    return QStringLiteral("detail_software_") + QString::number(m_softwareId);
}

QWidget *ZMVPageDetailSoftware::parentPage()
{
    // The page to show as parent in the breadcrumb, which need not be the Qt parent.
    return m_breadcrumbParent;
}

void ZMVPageDetailSoftware::setParentPage(QWidget *parent)
{
    m_breadcrumbParent = parent;
}

// Updates only the name, address and subscription. The entries and rows stay as they were until
// refresh() is called.
void ZMVPageDetailSoftware::setSoftware(uint softwareId)
{
    m_softwareId = softwareId;
    const ZMVSoftware software = ZMVPurchaseVideoManager::instance()->softwares().value(qint32(softwareId));
    m_softwareName = software.name;
    ui->labelName->setText(m_softwareName);
    m_softwareUrl = software.url;
    m_subscribed = software.suscribed;
    updateAbo();
}

uint ZMVPageDetailSoftware::softwareId() const
{
    return m_softwareId;
}

// ---------------------------------------------------------------- list

float ZMVPageDetailSoftware::courseProgress(const ZMVPurchase &course)
{
    // Also keeps the division below from being 0 / 0.
    if (course.files.isEmpty())
        return 0;
    float sum = 0;
    for (const ZMVVideoFile &video : course.files) {
        // Hidden videos and those without a path add nothing to the sum but still count in the
        // divisor. With four files, two of them listed at 100 and 50, the result is 150 / 4 =
        // 37.5.
        if (!video.ZMVPath.isEmpty() && !video.hidden)
            sum += float(video.alreadySeen);
    }
    return sum / float(course.files.size());
}

// Works in three steps: filter the courses by sort mode, order the courses, then flatten each into
// its videos by chapter and order. Modes 0 and 1 sort by date, 2 and 3 by title, 4 and 5 select by
// number of files, 6 to 8 by progress.
QList<ZMVPageDetailSoftware::Entry> ZMVPageDetailSoftware::buildEntries(const QMap<qint32, ZMVPurchase> &purchases) const
{
    QList<SortEntry> sortEntries;
    for (const ZMVPurchase &course : purchases) {
        if (!course.softwareIDs.contains(m_softwareId))
            continue;
        // Counts all files of the course, listed or not: a course of three files with one
        // downloaded still passes mode 4.
        const int videoCount = course.files.size();
        const float progress = courseProgress(course);
        bool kept = true;
        // Modes 0 to 3 filter nothing. The progress modes do not overlap: 0 falls in mode 6, 37.5
        // in mode 7 and 100 in mode 8.
        switch (m_sortMode) {
        case 4: kept = videoCount > 1; break;
        case 5: kept = videoCount <= 1; break;
        case 6: kept = progress <= 0; break;
        case 7: kept = progress > 0 && progress < 100; break;
        case 8: kept = progress >= 100; break;
        default: break;
        }
        if (!kept)
            continue;

        SortEntry entry;
        for (const ZMVVideoFile &video : course.files) {
            // Only the path text is tested, not the disk, so a video whose file has disappeared
            // stays listed and can be relinked from its row.
            if (video.ZMVPath.isEmpty() || video.hidden)
                continue;
            entry.chapters[video.n_chapter].append(qMakePair(video.fileId, int(video.order)));
        }
        // A course without a listed video would otherwise be sorted for nothing, as it yields no
        // entries.
        if (entry.chapters.isEmpty())
            continue;
        entry.title = course.title;
        entry.date = course.purchaseDate;
        entry.progress = progress;
        entry.courseId = int(course.id);
        entry.mode = m_sortMode;
        sortEntries.append(entry);
    }

    const int mode = m_sortMode;
    // Courses that compare equal, such as those all at 0 in mode 6, keep the ascending key order
    // of the purchases map. Each comparison is strict, as std::stable_sort requires.
    std::stable_sort(sortEntries.begin(), sortEntries.end(), [mode](const SortEntry &a, const SortEntry &b) {
        switch (mode) {
        case 0: return a.date < b.date;
        case 2: return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
        case 3: return a.title.compare(b.title, Qt::CaseInsensitive) > 0;
        case 6:
        case 7:
        case 8: return a.progress < b.progress;
        default: return a.date > b.date;   // 1, 4, 5: newest first
        }
    });

    QList<Entry> result;
    // The chapter map iterates by ascending number. For course 7 with chapter 1 holding files 12
    // (order 2) and 11 (order 1), and chapter 2 holding file 31, the result is (11,7), (12,7),
    // (31,7). The videos of a course thus stay together, which onChangePage() relies on for its
    // headings.
    for (SortEntry &entry : sortEntries) {
        for (auto chapter = entry.chapters.begin(); chapter != entry.chapters.end(); ++chapter) {
            QList<QPair<quint32, int>> &videos = chapter.value();
            std::stable_sort(videos.begin(), videos.end(),
                             [](const QPair<quint32, int> &a, const QPair<quint32, int> &b) { return a.second < b.second; });
            for (const auto &video : videos)
                result.append(qMakePair(video.first, quint32(entry.courseId)));
        }
    }
    return result;
}

void ZMVPageDetailSoftware::refresh()
{
    // onClickDelete() switches refreshing off during its loop. Calls dropped here are not
    // remembered, so it calls refresh() itself afterwards.
    if (!m_refreshEnabled)
        return;
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVSoftware> softwares = manager->softwares();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();

    const QList<Entry> entries = buildEntries(purchases);
    // With an unchanged list the row widgets are kept and only reread their data. m_listed is
    // needed because m_entries starts empty: without it a first list that is also empty would
    // count as unchanged, and the count label would never be set.
    if (m_listed && entries == m_entries) {
        for (ZMVDetailSoftwareItem *row : rows())
            row->refresh(purchases);
    } else {
        m_entries = entries;
        m_listed = true;
        const int count = m_entries.size();
        m_pagination->setItemCount(count);
        // French counts 0 in the singular, English in the plural: zero has a text of its own.
        const QString countText = count == 0 ? tr("0 vidéo") : count == 1 ? tr("%0 vidéo") : tr("%0 vidéos");
        ui->labelCount->setText(QString(countText).replace(QLatin1String("%0"), QString::number(count)));
        // With no entries the slot is called directly to clear the old rows. Otherwise the
        // pagination is refreshed at its current page, and its changePage signal carries the range
        // to show.
        if (count == 0)
            onChangePage(0, 0);
        else
            m_pagination->refresh(m_pagination->currentPage());
    }

    // Done whether or not the list changed, since the subscription and picture are not part of the
    // entries.
    const ZMVSoftware software = softwares.value(qint32(m_softwareId));
    m_subscribed = software.suscribed;
    updateAbo();
    m_thumbnail->setUrl(software.thumbnail);
}

QList<ZMVDetailSoftwareItem *> ZMVPageDetailSoftware::rows() const
{
    QList<ZMVDetailSoftwareItem *> result;
    // Reading the layout instead of keeping a separate list leaves out rows that onChangePage()
    // has taken out but that still await deletion. Layout items that are not rows fail the cast
    // and are skipped.
    for (int i = 0; i < ui->layoutItems->count(); ++i) {
        if (auto *row = qobject_cast<ZMVDetailSoftwareItem *>(ui->layoutItems->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

// Replaces the rows by those for entries first to last, both included. Positions outside the list
// are cut off: 15 to 29 with 20 entries shows 15 to 19.
void ZMVPageDetailSoftware::onChangePage(int first, int last)
{
    // Holds back painting while the rows are half built; each way out of the method must switch it
    // on again.
    setUpdatesEnabled(false);
    while (QLayoutItem *item = ui->layoutItems->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deletion is deferred because this can run inside a signal of one of these rows, for
            // example deleteClicked through onClickDelete() and refresh(). Until then the widget
            // is still a child of the page, hence the hide() above.
            widget->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller; deleting it does not delete
        // its widget.
        delete item;
    }
    if (m_entries.isEmpty()) {
        setUpdatesEnabled(true);
        return;
    }

    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    ZMVDetailSoftwareItem *courseRow = nullptr;
    ZMVDetailSoftwareItem *chapterRow = nullptr;
    QList<ZMVDetailSoftwareItem *> made;
    for (int position = qMax(first, 0); position <= last && position < m_entries.size(); ++position) {
        const Entry entry = m_entries.at(position);
        const ZMVVideoFile video = purchases.value(qint32(entry.second)).files.value(qint32(entry.first));

        // The heading starts out null on each call, so a course continuing from the previous
        // pagination page gets its heading again at the top.
        if (!courseRow || courseRow->courseId() != int(entry.second)) {
            courseRow = new ZMVDetailSoftwareItem(ZMVDetailSoftwareItem::Course, this);
            courseRow->setCourseId(int(entry.second));
            courseRow->setVideoId(int(entry.first));
            connect(courseRow, &ZMVDetailSoftwareItem::deleteClicked, this, &ZMVPageDetailSoftware::onClickDelete);
            ui->layoutItems->addWidget(courseRow);
            made.append(courseRow);
        }
        // Videos without a chapter title get no chapter heading. The course is compared too
        // because chapter numbers recur: chapter 1 of course 8 right after chapter 1 of course 7
        // needs a heading of its own.
        if (!video.t_chapter.isEmpty()
            && (!chapterRow || chapterRow->courseId() != int(entry.second) || chapterRow->chapter() != video.n_chapter)) {
            chapterRow = new ZMVDetailSoftwareItem(ZMVDetailSoftwareItem::Chapter, this);
            chapterRow->setChapter(video.n_chapter);
            chapterRow->setCourseId(int(entry.second));
            chapterRow->setVideoId(int(entry.first));
            ui->layoutItems->addWidget(chapterRow);
            made.append(chapterRow);
        }
        auto *videoRow = new ZMVDetailSoftwareItem(ZMVDetailSoftwareItem::Video, this);
        videoRow->setCourseId(int(entry.second));
        videoRow->setVideoId(int(entry.first));
        connect(videoRow, &ZMVDetailSoftwareItem::deleteClicked, this, &ZMVPageDetailSoftware::onClickDelete);
        connect(videoRow, &ZMVDetailSoftwareItem::videoClicked, this, &ZMVPageDetailSoftware::onClickTutorial);
        connect(videoRow, &ZMVDetailSoftwareItem::parcourirClicked, this, &ZMVPageDetailSoftware::onClickParcourir);
        connect(videoRow, &ZMVDetailSoftwareItem::mouseOver, this, &ZMVPageDetailSoftware::onMouseOver);
        ui->layoutItems->addWidget(videoRow);
        made.append(videoRow);
    }
    // Rows are filled only once their ids are set, all from the same snapshot that decided the
    // headings.
    for (ZMVDetailSoftwareItem *row : made)
        row->refresh(purchases);
    setUpdatesEnabled(true);
}

void ZMVPageDetailSoftware::playlist(QList<QVariant> &courseIds, QList<QVariant> &videoIds)
{
    // Covers the whole list, not just the pagination page shown. The two output lists are appended
    // to in step, so equal indexes belong together; they are not cleared first.
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    for (const Entry &entry : qAsConst(m_entries)) {
        const ZMVVideoFile video = purchases.value(qint32(entry.second)).files.value(qint32(entry.first));
        if (video.ZMVPath.isEmpty() || !QFileInfo(video.ZMVPath).isFile())
            continue;
        courseIds.append(QVariant::fromValue<uint>(entry.second));
        videoIds.append(QVariant::fromValue<uint>(entry.first));
    }
}

// ---------------------------------------------------------------- sorts

void ZMVPageDetailSoftware::onClickSort()
{
    // sender() is null when the slot is called directly instead of through a signal.
    auto *clicked = qobject_cast<QPushButton *>(sender());
    if (!clicked)
        return;
    const QString name = clicked->objectName();
    QString text;
    if (name == QLatin1String("buttonSortDate")) {
        // Coming from another sort, the first click gives newest first and the next one reverses
        // it. As the page starts in mode 1, the very first click on this button gives mode 0. The
        // title and type buttons alternate the same way.
        m_sortMode = m_sortMode == 1 ? 0 : 1;
        text = m_sortMode == 1 ? tr("Les + récents") : tr("Les - récents");
    } else if (name == QLatin1String("buttonSortTitre")) {
        m_sortMode = m_sortMode == 2 ? 3 : 2;
        text = m_sortMode == 2 ? tr("Titres A à Z") : tr("Titres Z à A");
    } else if (name == QLatin1String("buttonSortType")) {
        m_sortMode = m_sortMode == 4 ? 5 : 4;
        text = m_sortMode == 4 ? tr("Formations") : tr("À l'unité");
    } else if (name == QLatin1String("buttonSortProgression")) {
        // Cycles 6, 7, 8 and back to 6; from any other mode it starts at 6.
        m_sortMode = m_sortMode == 6 ? 7 : (m_sortMode == 7 ? 8 : 6);
        text = m_sortMode == 6 ? tr("Jamais vus") : (m_sortMode == 7 ? tr("Commencés") : tr("Terminés"));
    } else {
        return;
    }

    // All four labels and styles are reset first, so the clicked button's own text and style must
    // be set after this.
    ui->buttonSortDate->setText(tr("Par date"));
    ui->buttonSortTitre->setText(tr("Par titre"));
    ui->buttonSortType->setText(tr("Type de mivo"));
    ui->buttonSortProgression->setText(tr("Progression"));
    for (QPushButton *button : {ui->buttonSortDate, ui->buttonSortTitre, ui->buttonSortType, ui->buttonSortProgression})
        button->setStyleSheet(QLatin1String(kSortNormal));
    clicked->setStyleSheet(QLatin1String(kSortSelected));
    clicked->setText(text);
    refresh();
}

// ---------------------------------------------------------------- actions

void ZMVPageDetailSoftware::onMouseOver(ZMVDetailSoftwareItem *item)
{
    // Clears the other video rows so that a hover look left behind on one of them does not remain
    // beside the new one.
    for (ZMVDetailSoftwareItem *row : rows()) {
        if (row != item && row->kind() == ZMVDetailSoftwareItem::Video)
            row->clearHover();
    }
}

void ZMVPageDetailSoftware::onClickTutorial(ZMVDetailSoftwareItem *item)
{
    // The shared parameters are filled before the signal is emitted, so that a directly connected
    // receiver already finds them.
    QMap<QString, QVariant> &parameters = ZMVMainWindow::pageParameters();
    parameters.insert(QStringLiteral("idSoftware"), QVariant::fromValue<uint>(m_softwareId));
    parameters.insert(QStringLiteral("parentArianne"), QVariant::fromValue<QWidget *>(this));
    parameters.insert(QStringLiteral("selectedIdVideo"), QVariant::fromValue<uint>(uint(item->videoId())));
    emit onChangePage(QStringLiteral("player"), true);
}

void ZMVPageDetailSoftware::onClickAbonnement()
{
    QVariantMap fields;
    fields.insert(QStringLiteral("soft_id"), m_softwareId);
    // The new state is shown at once, without waiting for the server. It also goes to the manager,
    // because refresh() reads m_subscribed back from there.
    m_subscribed = !m_subscribed;
    fields.insert(QStringLiteral("sub"), m_subscribed ? 1 : 0);
    ZMVPurchaseVideoManager::instance()->setSubscribed(m_softwareId, m_subscribed);
    updateAbo();
    ZMVAsynchronousSender::enqueue(ZMVHTTPRequest::serviceAddress(QStringLiteral("playersoftEmailSub")), fields);
}

void ZMVPageDetailSoftware::updateAbo()
{
    // The label names the action a click performs, the opposite of the current state.
    ui->buttonAbo->setText(m_subscribed ? tr(" Désabonner") : tr(" S'abonner"));
}

void ZMVPageDetailSoftware::onClickVisiter()
{
    const QUrl url(m_softwareUrl);
    ZMVWebLink::open(url);
}

void ZMVPageDetailSoftware::onClickSupport()
{
    emit onChangePage(QStringLiteral("support"), true);
}

void ZMVPageDetailSoftware::onClickDelete(ZMVDetailSoftwareItem *item)
{
    if (!item)
        return;
    // Copied before the dialog opens, since the row may no longer exist when it returns.
    const int kind = item->kind();
    const quint32 courseId = quint32(item->courseId());
    const quint32 videoId = quint32(item->videoId());

    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto *content = new QWidget;
    Ui::UIDeleteVideoDialog form;
    form.setupUi(content);
    connect(form.buttonTrash, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithYes);
    connect(form.buttonKeep, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithNo);
    connect(form.buttonCancel, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithCancel);
    dialog.setCloseButtonStyle(2);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    dialog.addWidget(content);
    const int answer = dialog.showDialog(false, true);
    // Yes hides the videos and deletes their files, No only hides them, and any other answer
    // changes nothing.
    if (answer != ZMVDialog::Yes && answer != ZMVDialog::No)
        return;

    // The item may go with the refreshes below: only the ids are used from here.
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const ZMVPurchase course = manager->purchases().value(qint32(courseId));
    QList<ZMVVideoFile> videos;
    // A course row stands for all files of the course, including those on other pagination pages.
    // If the course or video is gone by now, the list stays empty and the loop does nothing.
    if (kind == ZMVDetailSoftwareItem::Course)
        videos = course.files.values();
    else if (course.files.contains(qint32(videoId)))
        videos.append(course.files.value(qint32(videoId)));

    // Keeps the list from being rebuilt once per video; the single refresh() at the end shows the
    // result.
    m_refreshEnabled = false;
    setUpdatesEnabled(false);
    for (const ZMVVideoFile &video : qAsConst(videos)) {
        manager->setVideoHidden(courseId, video.fileId, true);
        if (answer == ZMVDialog::Yes && !video.ZMVPath.isEmpty() && QFileInfo(video.ZMVPath).isFile())
            QFile::remove(video.ZMVPath);
    }
    m_refreshEnabled = true;
    setUpdatesEnabled(true);
    refresh();
}

// Judges by file name alone, ignoring case: "0042 - Intro.ZEL" fits file id 42, while
// "42-Intro.zel" does not because the spaces around the dash are required.
bool ZMVPageDetailSoftware::acceptsFileFor(const QString &path, quint32 fileId)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+) - .*\\.zel$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QFileInfo(path).fileName());
    if (!match.hasMatch())
        return false;
    // The pattern allows any number of digits, so the conversion can still fail: 4294967296
    // exceeds 32 bits and is refused.
    bool ok = false;
    const quint32 id = match.captured(1).toUInt(&ok, 10);
    return ok && id == fileId;
}

void ZMVPageDetailSoftware::onClickParcourir(ZMVDetailSoftwareItem *item)
{
    if (!item)
        return;
    const int courseId = item->courseId();
    const int videoId = item->videoId();
    const QString path = ZMVFileChooser::openFile(nullptr, tr("Ouvrir une vidéo"), videoFolder(),
                                                  tr("Vidéo Zelvane") + QStringLiteral(" (*.zel)"));
    // An empty path means that nothing was chosen, which ends quietly without the error dialog.
    if (path.isEmpty())
        return;
    // The row may have been rebuilt while the file dialog was up.
    for (ZMVDetailSoftwareItem *row : rows()) {
        // Looks the row up again by its ids. If it is no longer on the current pagination page,
        // the chosen file is dropped.
        if (row->kind() == ZMVDetailSoftwareItem::Video && row->courseId() == courseId && row->videoId() == videoId) {
            relinkVideo(row, path);
            return;
        }
    }
}

void ZMVPageDetailSoftware::relinkVideo(ZMVDetailSoftwareItem *item, const QString &path)
{
    if (!item || path.isEmpty())
        return;
    const QFileInfo info(path);
    // Both refusals, a wrong file here and a video no longer in its course below, show the same
    // dialog and leave the library unchanged.
    if (!info.isFile() || !acceptsFileFor(path, quint32(item->videoId()))) {
        showParcourirError();
        return;
    }
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();
    const ZMVPurchase course = purchases.value(qint32(item->courseId()));
    if (!course.files.contains(qint32(item->videoId()))) {
        showParcourirError();
        return;
    }
    // Only this copy gets the new path; the course passed along still holds the old one. The
    // change takes effect through setVideoPath().
    ZMVVideoFile video = course.files.value(qint32(item->videoId()));
    video.ZMVPath = info.absoluteFilePath();
    manager->setVideoPath(course, video);
    // A relinked video was usually listed already, so the entries stay equal and the rows are
    // updated in place.
    refresh();
}

void ZMVPageDetailSoftware::showParcourirError()
{
    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto *content = new QWidget;
    Ui::UIErrorParcourirVideoDialog form;
    form.setupUi(content);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    dialog.addWidget(content);
    // The dialog only informs, so its answer is not used.
    dialog.showDialog(false, true);
}
