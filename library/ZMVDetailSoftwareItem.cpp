/*
 * Builds one line of the detail page in two stages. The constructor makes the parts that need no
 * data; refresh() then looks the course and video up by the ids set beforehand, fills the texts
 * and adds the progress and missing-file parts. The first refresh fixes the texts, and later ones
 * redo the state: progress, colours and whether the video's file is on disk. Clicks and hover
 * leave as signals that carry the row, while a support link is opened from here.
 */
#include "ZMVDetailSoftwareItem.h"
#include "ZMVWebLink.h"
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOption>
#include <QUrl>

namespace {

// Pink marks the bar and percentage of something still being watched; green replaces it, and the
// title's grey, once progress reaches 100.
const char *const kPink = "#cd457f";
const char *const kGreen = "#97bf0d";

QFont arial(int points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    return font;
}

// An empty, fixed-width filler that keeps the columns of course and video rows under each other
// where one kind has nothing to show.
QFrame *placeholder(QWidget *parent, int width)
{
    auto *frame = new QFrame(parent);
    frame->setFixedSize(width, 18);
    return frame;
}

// "m:ss" below one hour, "h:mm:ss" from one hour on.
QString durationText(uint seconds)
{
    // 3725 seconds give 1, 2 and 5, shown as "1:02:05"; 65 seconds give "1:05" and 0 gives "0:00".
    // The leading part is not padded, the later ones are padded to two digits.
    const uint hours = seconds / 3600;
    const uint minutes = (seconds % 3600) / 60;
    const uint secs = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

// The side margins of 10 pixels lie inside the bar's fixed width of 105, so the coloured part is
// at most 85 pixels wide.
QString videoBarStyle(const char *colour)
{
    return QStringLiteral("QProgressBar\n{\n\tborder:0; margin:0 10px 0 10px;\n\tbackground-color: #181a21;\n}\n\n"
                          "QProgressBar:chunk\n{\n\tbackground-color: %1;\n}").arg(QLatin1String(colour));
}

QString courseBarStyle(const char *colour)
{
    return QStringLiteral("QProgressBar\n{\nmargin:0 10px 0 10px;\tborder:0;\n\tbackground-color: #181a21;\n}\n\n"
                          "QProgressBar:chunk\n{\n\tbackground-color: %1;\n}").arg(QLatin1String(colour));
}


} // namespace

// Creates the parts known from the kind alone; a chapter row gets just its title. The progress
// parts are left to ensureStateParts(), whose insert positions count on the order in which the
// parts are added here.
ZMVDetailSoftwareItem::ZMVDetailSoftwareItem(int kind, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    setFixedHeight(kind == Course ? 40 : 23);
    if (kind == Video)
        installEventFilter(this);

    // Keeps the row from repainting for each part added; it must be switched on again at the end,
    // or the row would stay blank.
    setUpdatesEnabled(false);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_titleButton = new QPushButton(this);
    m_titleButton->setObjectName(QStringLiteral("titleButton"));
    m_titleButton->setFixedHeight(18);
    m_titleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_titleButton->setFont(arial(9));
    m_titleButton->setText(QStringLiteral("new label"));
    m_titleButton->setFlat(true);
    connect(m_titleButton, &QPushButton::clicked, this, &ZMVDetailSoftwareItem::onClickTitle);
    m_layout->addWidget(m_titleButton);

    if (kind == Video) {
        m_durationLabel = new QLabel(QStringLiteral("new duree"), this);
        m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
        m_durationLabel->setFixedSize(80, 18);
        m_durationLabel->setAlignment(Qt::AlignCenter);
        m_durationLabel->setStyleSheet(QStringLiteral("color:#9d9d9d;"));
        m_durationLabel->setFont(arial(9));
        m_layout->addWidget(m_durationLabel);
        m_layout->addWidget(placeholder(this, 120));
    } else if (kind == Course) {
        // As wide as a video's duration label, so that the columns to the right of it line up in
        // both kinds of row.
        m_layout->addWidget(placeholder(this, 80));
    }

    if (kind == Course || kind == Video) {
        m_deleteButton = new QPushButton(this);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
        m_deleteButton->setFixedSize(100, 18);
        m_deleteButton->setIconSize(QSize(10, 10));
        m_deleteButton->setCursor(Qt::PointingHandCursor);
        m_deleteButton->setStyleSheet(QStringLiteral(
            "QPushButton\n{\n\tborder:0;\n\timage: url(:/ZMVMainWindow/Resources/delete_out.png);\n}\n\n"
            "QPushButton:hover\n{\n\t\n\timage: url(:/ZMVMainWindow/Resources/delete_in.png);\n}"));
        connect(m_deleteButton, &QPushButton::clicked, this, &ZMVDetailSoftwareItem::onClickDelete);
        m_layout->addWidget(m_deleteButton);
    }
    setUpdatesEnabled(true);
}

// The two ids are the keys refresh() looks up. Set them before the first refresh: a later change
// would move the progress to the new entry but leave the old title and duration.
void ZMVDetailSoftwareItem::setVideoId(int id) { m_videoId = id; }
void ZMVDetailSoftwareItem::setCourseId(int id) { m_courseId = id; }
void ZMVDetailSoftwareItem::setChapter(int chapter) { m_chapter = chapter; }
int ZMVDetailSoftwareItem::kind() const { return m_kind; }
int ZMVDetailSoftwareItem::videoId() const { return m_videoId; }
int ZMVDetailSoftwareItem::courseId() const { return m_courseId; }
int ZMVDetailSoftwareItem::chapter() const { return m_chapter; }

// Adds the parts that show progress, once: the progress bar doubles as the mark that they exist.
// The insert positions depend on one another, so the order of these blocks matters.
void ZMVDetailSoftwareItem::ensureStateParts()
{
    if (m_progressBar)
        return;
    const bool video = m_kind == Video;

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedSize(105, 3);
    m_progressBar->setValue(0);
    // Lands just before the delete button: a video row holds title, duration and filler (0 to 2)
    // at this point, a course row title and filler (0 and 1).
    m_layout->insertWidget(video ? 3 : 2, m_progressBar);

    if (video) {
        m_parcourirButton = new QPushButton(tr("Parcourir..."), this);
        m_parcourirButton->setObjectName(QStringLiteral("parcourirButton"));
        m_parcourirButton->hide();
        m_parcourirButton->setCursor(Qt::PointingHandCursor);
        m_parcourirButton->setFixedSize(80, 16);
        m_parcourirButton->setFont(arial(9));
        m_parcourirButton->setStyleSheet(QStringLiteral(
            "QPushButton\n{\n\tcolor:#191a1d;\n\tbackground-color:#6e7280;\n\tborder-radius:8px;\t\n}\n\n"
            "QPushButton:hover\n{\n\tbackground-color:#898ea0;\n}"));
        connect(m_parcourirButton, &QPushButton::clicked, this, &ZMVDetailSoftwareItem::onClickParcourir);
        // Goes right after the title and shifts the later parts by one, which is why the
        // percentage below goes to 5 and not 4.
        m_layout->insertWidget(1, m_parcourirButton);
    }

    m_percentLabel = new QLabel(QStringLiteral("0%"), this);
    m_percentLabel->setObjectName(QStringLiteral("percentLabel"));
    m_percentLabel->setFixedSize(35, 18);
    m_percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percentLabel->setFont(arial(8));
    m_layout->insertWidget(video ? 5 : 3, m_percentLabel);

    if (video) {
        m_missingFileButton = new QPushButton(tr("Fichier manquant"), this);
        m_missingFileButton->setObjectName(QStringLiteral("missingFileButton"));
        m_missingFileButton->hide();
        m_missingFileButton->setStyleSheet(QStringLiteral("color:#6e7280;\n"));
        m_missingFileButton->setIcon(QIcon(QStringLiteral(":/ZMVMainWindow/Resources/warning.png")));
        m_missingFileButton->setFixedSize(140, 18);
        m_missingFileButton->setFont(arial(9));
        m_missingFileButton->setFlat(true);
        // Takes the place before the bar. Its width of 140 equals bar plus percentage (105 + 35),
        // so swapping them in refreshVideo() does not move the delete button. The final order is
        // title, browse, duration, filler, missing file, bar, percentage, delete.
        m_layout->insertWidget(4, m_missingFileButton);
    }
}

// Takes copies of the entries; an id that is not in the map yields a default entry, so the row
// shows empty texts instead of failing. A chapter row reads its title from the video whose id it
// was given.
void ZMVDetailSoftwareItem::refresh(const QMap<qint32, ZMVPurchase> &purchases)
{
    const ZMVPurchase course = purchases.value(qint32(m_courseId));
    const ZMVVideoFile video = course.files.value(qint32(m_videoId));

    if (!m_initialised) {
        if (m_kind == Course)
            m_titleButton->setText(course.title);
        else if (m_kind == Video)
            m_titleButton->setText(video.title);
        else
            m_titleButton->setText(video.t_chapter);
        if (m_kind == Video)
            m_durationLabel->setText(durationText(video.duration));
    }

    if (m_kind == Video) {
        ensureStateParts();
        refreshVideo(video);
    } else if (m_kind == Course) {
        ensureStateParts();
        refreshCourse(course);
    } else if (!m_initialised) {
        m_titleButton->setStyleSheet(QStringLiteral(
            "font-family:Arial;color:#5d5d70; background-color:transparent;text-align:left;font-weight:bold;"));
    }
    // Set last, because refreshCourse() still reads it to know whether the support part has to be
    // added.
    m_initialised = true;
}

// Switches between the playable look and the missing-file look. The disk is asked at every
// refresh, so a file deleted or restored meanwhile changes the row at the next one; a folder at
// that path counts as missing.
void ZMVDetailSoftwareItem::refreshVideo(const ZMVVideoFile &video)
{
    m_fileExists = !video.ZMVPath.isEmpty() && QFileInfo(video.ZMVPath).isFile();
    if (m_fileExists) {
        m_progressBar->show();
        m_percentLabel->show();
        m_parcourirButton->hide();
        m_missingFileButton->hide();
        m_progress = int(video.alreadySeen);
        m_percentLabel->setText(QString::number(video.alreadySeen) + QLatin1Char('%'));
        // The label shows the stored share as it is while the bar stops at its maximum: 120 reads
        // "120%" on a full, green bar.
        m_progressBar->setValue(qMin(m_progress, 100));
        m_titleButton->setCursor(Qt::PointingHandCursor);
        const bool done = m_progress >= 100;
        const char *text = done ? kGreen : "#dadada";
        const char *accent = done ? kGreen : kPink;
        const char *duration = done ? kGreen : "#9d9d9d";
        m_titleButton->setStyleSheet(
            QStringLiteral("color:%1;text-align:left;margin-top:1px;border:0;margin-left:20px;").arg(QLatin1String(text)));
        m_percentLabel->setStyleSheet(QStringLiteral("color:%1;margin-right:5px").arg(QLatin1String(accent)));
        m_durationLabel->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(duration)));
        m_progressBar->setStyleSheet(videoBarStyle(accent));
    } else {
        // m_progress keeps its last value here; the hidden bar and label are filled again when the
        // file is back.
        m_progressBar->hide();
        m_percentLabel->hide();
        m_parcourirButton->show();
        m_missingFileButton->show();
        m_titleButton->setCursor(Qt::ArrowCursor);
        m_titleButton->setStyleSheet(QStringLiteral(
            "color:#6e7280; background-color:transparent;text-align:left;margin-top:1px;font-style:italic;margin-left:20px;"));
    }
}

// Adds the support part on the first call, then recomputes the course's progress on each call.
void ZMVDetailSoftwareItem::refreshCourse(const ZMVPurchase &course)
{
    if (!m_initialised) {
        m_progressBar->show();
        m_percentLabel->show();
        m_titleButton->setCursor(Qt::ArrowCursor);
        QWidget *support = nullptr;
        if (!course.attachmentURL.isEmpty()) {
            m_supportUrl = course.attachmentURL;
            auto *button = new QPushButton(tr("Télécharger"), this);
            button->setObjectName(QStringLiteral("supportButton"));
            button->setStyleSheet(QStringLiteral("QPushButton{font-size:11px; font-family:Arial;color:#b1b2b3;"
                                                 "text-decoration:underline} QPushButton:hover{color:white;}"));
            button->setCursor(Qt::PointingHandCursor);
            button->setIcon(QIcon(QStringLiteral(":/ZMVMainWindow/Resources/attachement_out.png")));
            button->setIconSize(QSize(10, 14));
            button->setFixedSize(120, 18);
            button->setFlat(true);
            connect(button, &QPushButton::clicked, this, &ZMVDetailSoftwareItem::onClickSupportFiles);
            support = button;
        } else {
            support = placeholder(this, 120);
        }
        // The download button and its filler are both 120 wide, like the filler of a video row,
        // and sit between the first filler and the bar.
        m_layout->insertWidget(2, support);
    }

    // Mean over the videos the page lists; a course without any shows 0.
    quint64 sum = 0;
    // Counts videos with a recorded path that are not hidden; unlike refreshVideo(), it does not
    // ask the disk, so a recorded file that is gone still counts.
    int count = 0;
    for (const ZMVVideoFile &video : course.files) {
        if (video.ZMVPath.isEmpty() || video.hidden)
            continue;
        sum += video.alreadySeen;
        ++count;
    }
    // Whole-number division rounds down: shares of 100, 50 and 25 give 175 / 3 = 58, and 100 with
    // 99 gives 99, which is not yet green.
    m_progress = count > 0 ? int(sum / quint64(count)) : 0;
    m_progressBar->setValue(qMin(m_progress, 100));
    m_percentLabel->setText(QString::number(m_progress) + QLatin1Char('%'));

    const bool done = m_progress >= 100;
    const char *text = done ? kGreen : "#dadada";
    const char *accent = done ? kGreen : kPink;
    m_titleButton->setStyleSheet(QStringLiteral("font-family:Arial;color:%1; background-color:transparent;"
                                                "text-align:left;margin-top:1px;font-weight:bold;")
                                     .arg(QLatin1String(text)));
    m_progressBar->setStyleSheet(courseBarStyle(accent));
    m_percentLabel->setStyleSheet(QStringLiteral("font-family:Arial;color:%1;margin-right:5px; "
                                                 "background-color:transparent;font-weight:bold;")
                                      .arg(QLatin1String(accent)));
}

// Lets the page drop the highlight without waiting for a Leave event.
void ZMVDetailSoftwareItem::clearHover()
{
    m_hover = false;
    update();
}

// Relies on the file state found by the last refresh; clicks on course and chapter titles, or on a
// missing video, do nothing.
void ZMVDetailSoftwareItem::onClickTitle()
{
    if (m_kind == Video && m_fileExists)
        emit videoClicked(this);
}

void ZMVDetailSoftwareItem::onClickParcourir()
{
    if (m_kind == Video)
        emit parcourirClicked(this);
}

void ZMVDetailSoftwareItem::onClickDelete()
{
    if (m_kind == Course || m_kind == Video)
        emit deleteClicked(this);
}

void ZMVDetailSoftwareItem::onClickSupportFiles()
{
    if (m_kind != Course)
        return;
    const QUrl url(m_supportUrl);
    ZMVWebLink::open(url);
}

// Installed by a video row on itself. Returning true ends the handling of Enter and Leave here;
// other events go on as usual.
bool ZMVDetailSoftwareItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && m_kind == Video) {
        if (event->type() == QEvent::Enter) {
            m_hover = true;
            update();
            emit mouseOver(this);
            return true;
        }
        if (event->type() == QEvent::Leave) {
            m_hover = false;
            update();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The highlight is painted first, so that the style's own drawing and the child widgets lie on top
// of it.
void ZMVDetailSoftwareItem::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_hover)
        painter.fillRect(event->rect(), QColor(0x18, 0x18, 0x1d));
    // Plain widget painting, so that style sheets apply.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
