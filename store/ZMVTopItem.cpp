/*
 * Builds one course row of a store list and passes its clicks on, mostly to the page that owns the
 * list. The constructor fills the shared form, then one setup method adds the stars, the thumbnail
 * and what its layout needs around them; a second setup call would insert these widgets twice.
 * Preview, purchase and removal go through a weak page pointer and reach nothing once the page is
 * gone. A promotion row also carries a countdown, which updateCountdown() refreshes when called,
 * hiding the row at its end.
 */
#include "ZMVTopItem.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "ZMVButton.h"
#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPageTops.h"
#include "ZMVStarMarkWidget.h"
#include "ZMVTopPosNumber.h"
#include "ui_UIDeleteVideoDialog.h"
#include "ui_ZMVSearchItem.h"

namespace {
// Each layout puts its own margin-left in front of this text, so it has to remain a list of bare
// declarations without a selector.
const char *const kDefaultThumbnail = "background-color: transparent; border-image: url(:/ZMVMainWindow/Resources/defaut.jpg);";
}

ZMVTopItem::DrawingPlugin::DrawingPlugin(const QString &imagePath) : tag(imagePath)
{
}

// The picture is painted in place, with the tag's lower edge on the picture's: a 30 pixel tag on a
// 71 pixel picture starts at y = 41. A tag whose image did not load, or an empty picture, is
// skipped, as a painter cannot work on a null pixmap.
void ZMVTopItem::DrawingPlugin::draw(QPixmap &picture)
{
    if (tag.isNull() || picture.isNull())
        return;
    QPainter painter(&picture);
    painter.drawPixmap(0, picture.height() - tag.height(), tag);
}

ZMVTopItem::ZMVTopItem(ZMVMivo mivo, ZMVPageTops *owner, QWidget *parent)
    : QWidget(parent), ui(new Ui::ZMVSearchItem), course(mivo), page(owner)
{
    ui->setupUi(this);
    ui->title->setText(course.title);
    ui->softwares->setText(course.softwares);
    setFixedHeight(71);
    ui->purchased->hide();
    ui->previous_price->setVisible(course.previousPrice != 0 && course.previousPrice != course.price);
    ui->previous_price->setText(priceText(course.previousPrice));
    ui->credits->setText(priceText(course.price));
    ui->title->setCursor(Qt::PointingHandCursor);
    connect(ui->play, &QPushButton::clicked, this, &ZMVTopItem::playPreview);
    connect(ui->download, &QPushButton::clicked, this, &ZMVTopItem::onCLickDownload);
    connect(ui->title, &QPushButton::clicked, this, &ZMVTopItem::onClickTitle);
}

ZMVTopItem::~ZMVTopItem()
{
    delete ui;
}

// Both 0 and 1 have wording of their own; from 2 on the number is put in front of the plural, as
// in "12 crédits". Search rows use this too.
QString ZMVTopItem::priceText(quint32 price)
{
    if (price == 0)
        return tr("Gratuit");
    if (price == 1)
        return tr("1 crédit");
    return QString::number(price) + QLatin1Char(' ') + tr("crédits");
}

// The address is left to the caller, so that a layout with a corner tag can install its drawing
// plugin before a picture is asked for.
ZMVAsyncImage *ZMVTopItem::newThumbnail(const QString &style)
{
    auto *thumbnail = new ZMVAsyncImage(this);
    thumbnail->setFixedSize(157, 71);
    thumbnail->setCursor(Qt::PointingHandCursor);
    thumbnail->setIconSize(thumbnail->size());
    thumbnail->setStyleSheet(style);
    return thumbnail;
}

ZMVStarMarkWidget *ZMVTopItem::newStars()
{
    auto *stars = new ZMVStarMarkWidget(this);
    stars->setMark(int(course.nbStars));
    stars->show();
    return stars;
}

// The position counts from 0; the number widget shows it plus one.
void ZMVTopItem::setupTopLayout(int position)
{
    auto *line = new QHBoxLayout;
    line->addWidget(newStars());
    auto *sales = new QLabel(this);
    sales->setTextFormat(Qt::PlainText);
    // "%0" is replaced as text after translation, so a translation may put the number anywhere:
    // 250 sales read "250 ventes".
    sales->setText(tr("%0 ventes").replace(QLatin1String("%0"), QString::number(course.sales)));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    sales->setFont(font);
    sales->setStyleSheet(QStringLiteral("color: #009ee0;"));
    sales->setAlignment(Qt::AlignLeft);
    line->addWidget(sales);
    line->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->mivoLayout->insertLayout(2, line);

    ZMVAsyncImage *thumbnail = newThumbnail(QStringLiteral("margin-left: 15px; ") + QLatin1String(kDefaultThumbnail));
    thumbnail->setUrl(course.thumbnail);
    ui->horizontalLayout->insertWidget(0, thumbnail);
    connect(thumbnail, &QPushButton::clicked, this, &ZMVTopItem::onClickTitle);
    // Inserted at index 0 after the thumbnail, which moves the thumbnail to index 1 and puts the
    // number at the far left.
    ui->horizontalLayout->insertWidget(0, new ZMVTopPosNumber(position, this));
}

void ZMVTopItem::setupNewsLayout()
{
    ui->mivoLayout->addWidget(newStars());
    ZMVAsyncImage *thumbnail = newThumbnail(QStringLiteral("margin-left: 0px; ") + QLatin1String(kDefaultThumbnail));
    thumbnail->setDrawingPlugin(new DrawingPlugin(QStringLiteral(":/ZMVMainWindow/Resources/news_tag.png")));
    thumbnail->setUrl(course.thumbnail);
    ui->horizontalLayout->insertWidget(0, thumbnail);
    connect(thumbnail, &QPushButton::clicked, this, &ZMVTopItem::onClickTitle);
}

void ZMVTopItem::setupFaveLayout()
{
    ui->mivoLayout->addWidget(newStars());
    ZMVAsyncImage *thumbnail = newThumbnail(QStringLiteral("margin-left: 0px; ") + QLatin1String(kDefaultThumbnail));
    thumbnail->setDrawingPlugin(new DrawingPlugin(QStringLiteral(":/ZMVMainWindow/Resources/fave_tag.png")));
    thumbnail->setUrl(course.thumbnail);
    ui->horizontalLayout->insertWidget(0, thumbnail);
    connect(thumbnail, &QPushButton::clicked, this, &ZMVTopItem::onClickTitle);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("removePanel"));
    panel->setFixedSize(132, 71);
    panel->setStyleSheet(QStringLiteral("border-left: 1px solid #2c2d2f; margin-left: 25px;"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    // Expanding spacers above and below keep the button vertically centred in the panel.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *remove = new ZMVButton(panel);
    remove->setObjectName(QStringLiteral("remove"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    remove->setFont(font);
    remove->setIcons(QIcon(QStringLiteral(":/ZMVMainWindow/Resources/delete_fave.png")),
                     QIcon(QStringLiteral(":/ZMVMainWindow/Resources/delete_in.png")));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(QStringLiteral("QPushButton {color: #868688;border: 0;}QPushButton:hover {color: white;border: 0}"));
    remove->setText(tr("Retirer"));
    connect(remove, &QPushButton::clicked, this, &ZMVTopItem::onClickRemove);
    layout->addWidget(remove);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ui->horizontalLayout->addWidget(panel);
}

void ZMVTopItem::setupPromoLayout()
{
    ui->mivoLayout->insertWidget(2, newStars());
    ZMVAsyncImage *thumbnail = newThumbnail(QStringLiteral("margin-left: 0px; ") + QLatin1String(kDefaultThumbnail));
    thumbnail->setUrl(course.thumbnail);
    ui->horizontalLayout->insertWidget(0, thumbnail);
    connect(thumbnail, &QPushButton::clicked, this, &ZMVTopItem::onClickTitle);

    auto *panel = new QWidget(this);
    panel->setFixedSize(132, 71);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *promo = new QLabel(tr("PROMO"), panel);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSize(11);
    bold.setBold(true);
    promo->setFont(bold);
    promo->setStyleSheet(QStringLiteral("color: #cd457f;"));
    promo->setAlignment(Qt::AlignCenter);
    layout->addWidget(promo);
    countdownLabel = new QLabel(panel);
    countdownLabel->setObjectName(QStringLiteral("countdown"));
    countdownLabel->setTextFormat(Qt::PlainText);
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(8);
    small.setBold(false);
    countdownLabel->setFont(small);
    countdownLabel->setStyleSheet(QStringLiteral("color: white;"));
    countdownLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(countdownLabel);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ui->horizontalLayout->addWidget(panel);
    // Called last, once the label exists: it fills in the first text, or hides the row straight
    // away if the promotion has already ended.
    updateCountdown();
}

void ZMVTopItem::setPurchased()
{
    ui->purchased->show();
    ui->previous_price->hide();
    ui->credits->hide();
    ui->download->hide();
}

// Units are tried from the largest down and each division drops the rest: 200000 s give 2 days,
// 43199 s give 11 hours, 3599 s give 59 minutes. From 12 hours to just under 48 the text is a
// fixed one day, so the counted days start at 2. Exactly 60 s is still told in seconds, while 61 s
// becomes 1 minute. The caller has to exclude 0 and negative values, which would land in the last
// branch.
QString ZMVTopItem::countdownText(qint64 remaining)
{
    // The count is also handed to the translator, so that a translation can
    // choose its singular or plural form.
    const auto fill = [](QString text, qint64 value) {
        return text.replace(QLatin1String("%0"), QString::number(value));
    };
    if (remaining >= 172800)
        return fill(tr("%0 jours restants"), remaining / 86400);
    if (remaining >= 43200)
        return tr("1 jour restant");
    if (remaining >= 3600)
        return fill(tr("%0 heure restantes", nullptr, int(remaining / 3600)), remaining / 3600);
    if (remaining >= 61)
        return fill(tr("expire dans %0 minutes", nullptr, int(remaining / 60)), remaining / 60);
    return fill(tr("expire dans %0 seconde(s)", nullptr, int(remaining)), remaining);
}

// The difference is signed, so an end in the past comes out negative instead of wrapping. The end
// is tested before the label, so a row of any layout is hidden once its end_ts has passed, and
// nothing here shows it again. Only a promotion row has a label to update.
void ZMVTopItem::updateCountdown()
{
    const qint64 remaining = qint64(course.end_ts) - QDateTime::currentSecsSinceEpoch();
    if (remaining <= 0) {
        hide();
        return;
    }
    if (countdownLabel)
        countdownLabel->setText(countdownText(remaining));
}

void ZMVTopItem::playPreview()
{
    if (page)
        page->preview(course);
}

void ZMVTopItem::removeItem()
{
    if (page)
        page->removeMivo(course);
}

void ZMVTopItem::onCLickDownload()
{
    if (page)
        page->buy(course);
}

void ZMVTopItem::onClickTitle()
{
    ZMVPageTops::openWebLink(course.url);
}

void ZMVTopItem::onClickRemove()
{
    // The page may be rebuilt while the question is open: this row stays
    // valid until the handler is done.
    ZMVPageTops::RowGuard guard;
    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto *content = new QWidget;
    Ui::UIDeleteVideoDialog form;
    form.setupUi(content);
    form.buttonKeep->hide();
    form.label_2->setText(tr("Souhaitez-vous vraiment retirer cette vidéo de vos favoris ?"));
    form.buttonTrash->setText(tr("Retirer"));
    connect(form.buttonTrash, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithYes);
    connect(form.buttonKeep, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithNo);
    connect(form.buttonCancel, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithCancel);
    dialog.addWidget(content);
    dialog.setCloseButtonStyle(2);
    dialog.setBackgroundWidget(ZMVPageTops::mainWindow(this));
    if (dialog.showDialog(false, true) == ZMVDialog::Cancel)
        return;

    // The main window is the parent, not this row, because removeItem() below can take the row
    // away while the request is still running. The failure slot is tied to the row, so Qt drops
    // that connection if the row is deleted first.
    auto *request = new ZMVHTTPRequest(ZMVPageTops::mainWindow(this));
    request->setAutoDelete(true);
    connect(request, &ZMVHTTPRequest::errorRequest, this, &ZMVTopItem::onUpdateFailed);
    QVariantMap fields;
    fields.insert(QStringLiteral("mivo_id"), course.id);
    fields.insert(QStringLiteral("delete"), QStringLiteral("true"));
    request->post(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerFave")), fields);
    // The page is told to drop the course at once, without waiting for the server's answer.
    removeItem();
}

void ZMVTopItem::onUpdateFailed(QNetworkReply::NetworkError error, QString text)
{
    Q_UNUSED(error);
    Q_UNUSED(text);
}
