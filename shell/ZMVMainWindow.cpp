/*
 * Runs the main window: its pages, its chrome and view modes, and the requests forwarded from
 * outside. Page changes go through the registry, which calls back before and after each one;
 * values for the next page travel in the shared map of pageParameters and are cleared once it is
 * shown. Paths and links are queued, held while an online program waits for its first library
 * update, then handled one by one in a single loop. Closing follows a fixed order that ends in a
 * fade-out, and m_closing keeps late signals and requests from using the manager, which is gone by
 * then.
 */
#include "ZMVMainWindow.h"
#include "ZMVExternalRequests.h"
#include "ui_ZMVMainWindow.h"
#include "ui_UISessionDialog.h"
#include "ZMVWebLink.h"

#include "IZMVPage.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVCompositor.h"
#include "ZMVConnectionStateManager.h"
#include "ZMVDialog.h"
#include "ZMVDownloadLinkQueue.h"
#include "ZMVElidingRow.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVNotificationManager.h"
#include "ZMVPageRegistry.h"
#include "ZMVPaths.h"
#include "ZMVPlayerTaskBar.h"
#include "ZMVPopupStack.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVSignetManager.h"
#include "ZMVVideoPlayer.h"
#include "ZMVWindowFader.h"

#include "ZMVPageConfiguration.h"
#include "ZMVPageContact.h"
#include "ZMVPageDetailSoftware.h"
#include "ZMVPageDownloads.h"
#include "ZMVPageFavoris.h"
#include "ZMVPageHelp.h"
#include "ZMVPageHome.h"
#include "ZMVPageNews.h"
#include "ZMVPagePlayer.h"
#include "ZMVPagePromo.h"
#include "ZMVPageSearch.h"
#include "ZMVPageSoftwares.h"
#include "ZMVPageTopMonth.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <limits>

namespace {

const char *const kMenuStyle =
    "QPushButton{color:#6e7280;border: 0;height:21px;text-align:left;padding-left:12px;"
    "margin-bottom:3px;} QPushButton:hover{color:#0871a0;} QPushButton:!enabled{color:#40424a;}";
const char *const kMenuHighlightStyle =
    "QPushButton{color:#0871a0;border: 0;height:21px;text-align:left;padding-left:12px;"
    "margin-bottom:3px;background-color:#191a22;}QPushButton:hover{color:#0871a0;} "
    "QPushButton:!enabled{color:#40424a;}";
// The number of the software follows: "detail_software_12" is the page of software 12.
// ZMVExternalRequests builds the same key from its own text, so both must stay alike.
const char *const kDetailPrefix = "detail_software_";

const QString kPlayer = QStringLiteral("player");

// The factory of a page that needs nothing but its parent.
template <typename Page>
ZMVPageRegistry::Factory simplePage(QWidget *parent)
{
    // The factory keeps the bare parent pointer and ignores the key, as a page made this way has
    // one key only.
    return [parent](const QString &) -> QWidget * { return new Page(parent, Qt::WindowFlags()); };
}

} // namespace

ZMVMainWindow *ZMVMainWindow::s_instance = nullptr;

bool ZMVMainWindow::create(bool online, QWidget *parent, Qt::WindowFlags flags)
{
    if (s_instance)
        return false;
    // The pointer is set after the constructor returns: instance() still gives null while the
    // window and its first pages are being made.
    s_instance = new ZMVMainWindow(online, parent, flags);
    return true;
}

ZMVMainWindow *ZMVMainWindow::instance()
{
    return s_instance;
}

void ZMVMainWindow::deleteInstance()
{
    ZMVMainWindow *window = s_instance;
    // Cleared before the delete, so that code running during the destruction finds no instance
    // instead of a half-destroyed one.
    s_instance = nullptr;
    delete window;
}

QMap<QString, QVariant> &ZMVMainWindow::pageParameters()
{
    // One map for the whole program. A caller fills it right before changePage; beforePageChange
    // reads it and afterPageChange empties it, so values never reach a second page change.
    static QMap<QString, QVariant> parameters;
    return parameters;
}

// The order matters: the form, then the task bar and the registry that work on its widgets, then
// the connections, then the manager's update and the first page, whose signals need those
// connections.
ZMVMainWindow::ZMVMainWindow(bool online, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui::ZMVMainWindow)
{
    // The form first, then the window's own widgets.
    ui->setupUi(this);
    // Translucent (drop shadows) with a compositor; otherwise opaque and cut
    // to the frame without its shadows.
    const QList<QWidget *> frameParts = {ui->borderContent, ui->content, ui->widgetTaskBar};
    // Computes the window's shape on demand: the union of the visible frame parts in window
    // coordinates, with corners rounded by 6. A maximised window keeps square corners. isVisibleTo
    // also answers rightly before the window itself is shown.
    ZMVCompositor::prepare(this, [this, frameParts] {
        QRect frame;
        for (QWidget *part : frameParts)
            if (part->isVisibleTo(this))
                frame |= QRect(part->mapTo(this, QPoint(0, 0)), part->size());
        if (frame.isEmpty() || m_maximized)
            return QRegion(frame);
        return ZMVCompositor::roundedRegion(frame, 6);
    }, QColor(16, 18, 22), frameParts);
    // Needs the translucency settled by the call above, since hideShadows reads that attribute.
    hideShadows(false);
    setWindowTitle(QStringLiteral("PlayerMivo"));
    // The form's own minimum, kept because the learning mode replaces it by 550 x 400 and the
    // other modes put it back.
    m_minimumSize = minimumSize();

    m_taskBar = new ZMVPlayerTaskBar(ui, this);
    m_registry = new ZMVPageRegistry(this, ui->stackedWidget, this);
    m_registry->setHistoryButtons(ui->buttonLeft, ui->buttonRight);
    m_registry->setBreadcrumbWidgets(ui->buttonLevel1, ui->buttonLevel2, ui->buttonLevel3, ui->labelSepa1,
                                     ui->labelSepa2);
    // Long titles give way in the breadcrumb rather than push the user line
    // out of a narrow window.
    new ZMVElidingRow(ui->widgetArianne);
    // A software's page is titled with its name as the store wrote it.
    m_registry->setLiteralTitlePrefix(QLatin1String(kDetailPrefix));
    registerPages();
    // Connected before the first changePage, or the home page would come up without its menu entry
    // and header set.
    connect(m_registry, &ZMVPageRegistry::aboutToShow, this, &ZMVMainWindow::beforePageChange);
    connect(m_registry, &ZMVPageRegistry::pageShown, this, &ZMVMainWindow::afterPageChange);

    m_opacityTimer = new QTimer(this);
    setWindowOpacity(0.0);
    connect(m_opacityTimer, &QTimer::timeout, this, &ZMVMainWindow::onTimerUpdateOpacity);

    // The cast is unchecked: whatever joins menuButtons() must be a QPushButton.
    for (QWidget *button : menuButtons())
        connect(static_cast<QPushButton *>(button), &QPushButton::clicked, this,
                &ZMVMainWindow::onClickItemMenu);
    connect(ui->buttonDisconnect, &QPushButton::clicked, this, &ZMVMainWindow::onClickDisconnect);
    connect(ui->buttonRight, &QPushButton::clicked, this, &ZMVMainWindow::onClickNextHistory);
    connect(ui->buttonLeft, &QPushButton::clicked, this, &ZMVMainWindow::onClickPreviousHistory);
    for (QPushButton *level : {ui->buttonLevel1, ui->buttonLevel2, ui->buttonLevel3})
        connect(level, &QPushButton::clicked, this, &ZMVMainWindow::onClickChangeLocation);
    for (QPushButton *mode : {ui->buttonFullscreen, ui->buttonApprentissage, ui->buttonNormal})
        connect(mode, &QPushButton::clicked, this, &ZMVMainWindow::onFullScreenClicked);
    connect(ui->buttonClose, &QPushButton::clicked, this, &ZMVMainWindow::onClose);
    connect(ui->buttonMaximize, &QPushButton::clicked, this, &ZMVMainWindow::onMaximize);
    connect(ui->buttonMinimize, &QPushButton::clicked, this, &ZMVMainWindow::onMinimize);
    connect(ui->editSearch, &QLineEdit::returnPressed, this, &ZMVMainWindow::onSearchPressed);
    connect(ui->logo, &QPushButton::clicked, this, &ZMVMainWindow::onClickLogo);

    // The user line shows the pseudo and credits as the store sent them.
    ui->labelInfos->setTextFormat(Qt::PlainText);
    ui->labelCredits->setTextFormat(Qt::PlainText);
    updateUserInfos();

    // The filter relies on the task bar and the registry, so it is installed only after both
    // exist.
    ui->editSearch->installEventFilter(this);
    for (QWidget *button : m_taskBar->watchedButtons())
        button->installEventFilter(this);

    // Fit the desktop, then centre.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        if (height() > available.height())
            setGeometry(x(), available.top(), width(), available.height());
        if (width() > available.width())
            setGeometry(available.left(), y(), available.width(), height());
    }
    recenterWindow();

    m_sizeGrip = new QSizeGrip(ui->resizeGrip);
    m_sizeGrip->setFixedSize(11, 11);
    m_sizeGrip->setStyleSheet(QStringLiteral("image:url(:/ZMVMainWindow/Resources/resizer.png);"));

    m_ballon = new QLabel(ui->buttonTelecharger);
    m_ballon->setFixedSize(25, 14);
    m_ballon->setEnabled(false);
    m_ballon->move(155, 4);
    m_ballon->setStyleSheet(QStringLiteral(
        "font-family:Arial;font-size:11px;margin:0;padding:0;color:#101216; font-weight:bold;"
        "background-image:url(:/ZMVMainWindow/Resources/ballon.png);"));
    m_ballon->setAlignment(Qt::AlignCenter);
    m_ballon->hide();
    // setBallonNumber goes through this signal, so a call made from another thread reaches the
    // label on the GUI thread.
    connect(this, &ZMVMainWindow::changeBallonNumber, this, &ZMVMainWindow::onChangeBallonNumber);

    if (online)
        ui->labelOnline->setText(tr("En ligne"));
    else
        ui->labelOnline->setStyleSheet(QStringLiteral("color:#c14278;"));

    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    // The state is given before startUpdate, and the connections are made before it too, so that
    // the update starts with the right state and none of its signals is missed.
    manager->setConnected(online);
    connect(manager, &ZMVPurchaseVideoManager::changeConnectionState, this,
            &ZMVMainWindow::onChangeConnectionState);
    connect(manager, &ZMVPurchaseVideoManager::databaseUpdated, this, &ZMVMainWindow::onDatabaseUpdated);
    connect(manager, &ZMVPurchaseVideoManager::sessionExpired, this, &ZMVMainWindow::onSessionExpired);
    // Made while the manager exists and stopped in onClose before the manager is destroyed.
    m_linkQueue = new ZMVDownloadLinkQueue(manager, this);
    connect(m_linkQueue, &ZMVDownloadLinkQueue::linksReady, this, &ZMVMainWindow::onLinksSynchronised);
    connect(manager, &ZMVPurchaseVideoManager::libraryWriteFailed, this, [] {
        ZMVNotificationManager::instance()->notify(
            tr("Bibliothèque non enregistrée"),
            tr("Le disque est plein ou protégé en écriture. La bibliothèque sera enregistrée à la prochaine synchronisation."),
            QStringLiteral("Library write failed"));
    });
    manager->startUpdate();

    // A web service whose address is refused is never reached in this
    // session: nothing may bring the window online and send to it.
    if (!ZMVHTTPRequest::isServiceRefused()) {
        m_probe = new ZMVConnectionStateManager(online);
        // The probe runs on a pool thread; the queued connection brings its reports to the GUI
        // thread, where widgets may be touched.
        connect(m_probe, &ZMVConnectionStateManager::changeConnectionState, this,
                &ZMVMainWindow::onChangeConnectionState, Qt::QueuedConnection);
        // From here on the window only asks the probe to stop and drops its pointer; it does not
        // delete it.
        QThreadPool::globalInstance()->start(m_probe);
    }

    ZMVNotificationManager::instance()->loadMask();

    // Not saved by the page change itself: the next line starts the history with this page, which
    // would otherwise be entered twice.
    changePage(QStringLiteral("accueil"), false);
    m_registry->startHistory(QStringLiteral("accueil"));
    // The player and the downloads page are made ahead of their first display: a download link
    // looks the latter up in the page map, and the player's factory is what hands it the task bar.
    insertPageInMap(kPlayer);
    insertPageInMap(QStringLiteral("downloads"));

    hideControls(true);
    flushCacheIfDue(online);
    ui->buttonVideos->setEnabled(ZMVPageSoftwares::hasSoftwareToShow());
    setFocus();
}

ZMVMainWindow::~ZMVMainWindow()
{
    // A window deleted without closing still lets its probe end.
    if (m_probe)
        m_probe->stop();
    m_probe = nullptr;
    clearSignedInLogin();
    ZMVHTTPRequest::clearCredentials();
    // The task bar was built on `ui`, so it goes first. Deleting `ui` frees only the form's
    // structure; its widgets are children of the window and go with it.
    delete m_taskBar;
    m_taskBar = nullptr;
    delete ui;
    // Covers a window deleted directly rather than through deleteInstance, which would leave a
    // dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---------------------------------------------------------------- accessors

ZMVMainWindow::PageMap &ZMVMainWindow::pages()
{
    return m_registry->pages();
}

QWidget *ZMVMainWindow::currentPage() const
{
    return m_registry->currentPage();
}

QString ZMVMainWindow::currentKey() const
{
    return m_registry->currentKey();
}

QVector<QString> ZMVMainWindow::history() const
{
    return m_registry->history();
}

int ZMVMainWindow::historyIndex() const
{
    return m_registry->historyIndex();
}

QVector<QPair<QString, QString>> ZMVMainWindow::breadcrumb() const
{
    return m_registry->breadcrumb();
}

bool ZMVMainWindow::isSignedOut() const
{
    return m_signedOut;
}

bool ZMVMainWindow::installUpdateOnExit() const
{
    return m_installUpdate;
}

void ZMVMainWindow::setInstallUpdateOnExit(bool install)
{
    m_installUpdate = install;
}

void ZMVMainWindow::setBallonNumber(int count)
{
    emit changeBallonNumber(count);
}

void ZMVMainWindow::setSearchEnabled(bool enabled)
{
    ui->editSearch->setEnabled(enabled);
}

int ZMVMainWindow::viewMode() const
{
    return m_viewMode;
}

void ZMVMainWindow::hideInfobulle()
{
    m_taskBar->hideBubble();
}

bool ZMVMainWindow::maximizedFlag() const
{
    return m_maximized;
}

double ZMVMainWindow::fadeOpacity() const
{
    return m_opacity;
}

ZMVVideoSeeker *ZMVMainWindow::seeker() const
{
    return m_taskBar->seeker();
}

ZMVVideoVolumeSlider *ZMVMainWindow::volumeSlider() const
{
    return m_taskBar->volumeSlider();
}

ZMVSignetManager *ZMVMainWindow::signetManager() const
{
    return m_taskBar->signetManager();
}

ZMVPagePlayer *ZMVMainWindow::playerPage() const
{
    // Null until the player page has been made, so callers check the result.
    return qobject_cast<ZMVPagePlayer *>(m_registry->page(kPlayer));
}

void ZMVMainWindow::refreshCurrentPage()
{
    // A page that does not implement the interface, or no current page at all, gives null and is
    // left alone.
    if (IZMVPage *page = dynamic_cast<IZMVPage *>(currentPage()))
        page->refresh();
}

// ---------------------------------------------------------------- navigation

void ZMVMainWindow::registerPages()
{
    // Tried in this order; a key that matches none makes no page.
    m_registry->addPage(QStringLiteral("accueil"), simplePage<ZMVPageHome>(this));
    m_registry->addPage(QStringLiteral("softwares"), simplePage<ZMVPageSoftwares>(this));
    m_registry->addPagesContaining(QLatin1String(kDetailPrefix), [this](const QString &key) -> QWidget * {
        // The list page is made first because the breadcrumb of a detail page leads back to it as
        // its parent.
        m_registry->insertPage(QStringLiteral("softwares"));
        auto *detail = new ZMVPageDetailSoftware(this, Qt::WindowFlags());
        detail->setParentPage(m_registry->page(QStringLiteral("softwares")));
        // "detail_software_12" leaves "12" and so software 12; a rest that is not a number opens
        // the page with software 0.
        QString id = key;
        id.remove(QLatin1String(kDetailPrefix));
        bool ok = false;
        const uint softwareId = id.toUInt(&ok, 10);
        detail->setSoftware(ok ? softwareId : 0);
        return detail;
    });
    m_registry->addPage(kPlayer, [this](const QString &) -> QWidget * {
        auto *player = new ZMVPagePlayer(this, Qt::WindowFlags());
        // The seeker, the volume slider and the other controls live in the task bar, outside the
        // page, so the new player is introduced to them before it can be shown.
        m_taskBar->handOver(player);
        connect(player, &ZMVPagePlayer::needToUpdateArianne, this, &ZMVMainWindow::needToUpdateAriannePlayer);
        connect(player, &ZMVPagePlayer::needToReloadSignets, this, &ZMVMainWindow::reloadSignets);
        connect(player, &ZMVPagePlayer::onDoubleClick, this, &ZMVMainWindow::onDoubleClickPlayer);
        return player;
    });
    m_registry->addPage(QStringLiteral("downloads"), simplePage<ZMVPageDownloads>(this));
    m_registry->addPage(QStringLiteral("help"), simplePage<ZMVPageHelp>(this));
    m_registry->addPage(QStringLiteral("search"), simplePage<ZMVPageSearch>(this));
    m_registry->addPage(QStringLiteral("support"), [this](const QString &) -> QWidget * {
        // The contact page sits under the help page in the breadcrumb, so its parent has to exist
        // before setParentPage.
        m_registry->insertPage(QStringLiteral("help"));
        auto *contact = new ZMVPageContact(this, Qt::WindowFlags());
        contact->setParentPage(m_registry->page(QStringLiteral("help")));
        return contact;
    });
    m_registry->addPage(QStringLiteral("config"), simplePage<ZMVPageConfiguration>(this));
    m_registry->addPage(QStringLiteral("promo"), simplePage<ZMVPagePromo>(this));
    m_registry->addPage(QStringLiteral("news"), simplePage<ZMVPageNews>(this));
    m_registry->addPage(QStringLiteral("favoris"), simplePage<ZMVPageFavoris>(this));
    m_registry->addPage(QStringLiteral("top"), simplePage<ZMVPageTopMonth>(this));
}

void ZMVMainWindow::insertPageInMap(QString key)
{
    m_registry->insertPage(key);
}

bool ZMVMainWindow::playerIsPlaying() const
{
    const ZMVPagePlayer *player = playerPage();
    // State 0 is the one read as playing; without a player page nothing plays.
    return player && player->videoState() == 0;
}

void ZMVMainWindow::changePage(const QString &key, bool saveToHistory)
{
    m_registry->changePage(key, saveToHistory);
}

void ZMVMainWindow::beforePageChange(const QString &key, QWidget *page)
{
    // Leaving the player pauses a video that plays.
    if (m_registry->currentKey() == kPlayer && playerIsPlaying())
        playerPage()->onPlayClicked();

    const bool isPlayer = key == kPlayer;
    // Done after the pause above, because hideControls passes on whether a video is playing.
    hideControls(!isPlayer);

    const QMap<QString, QVariant> &parameters = pageParameters();
    // All three values are required. Coming back to the player through the menu or the history
    // brings none, and the player then keeps the video it had.
    if (isPlayer && parameters.contains(QStringLiteral("idSoftware"))
        && parameters.contains(QStringLiteral("parentArianne"))
        && parameters.contains(QStringLiteral("selectedIdVideo"))) {
        auto *player = static_cast<ZMVPagePlayer *>(page);
        player->setSoftware(parameters.value(QStringLiteral("idSoftware")).toUInt());
        player->setParentPage(parameters.value(QStringLiteral("parentArianne")).value<QWidget *>());
        // Last, once the software and the parent page are known. The shared parameters are still
        // filled at this point; they are emptied in afterPageChange.
        player->loadIfAny();
    }

    updateMenu(key);
}

void ZMVMainWindow::afterPageChange(const QString &key)
{
    // The header lines give way to the video on the player page.
    if (key != kPlayer) {
        ui->widgetInfos->setStyleSheet(QStringLiteral(
            "QWidget#widgetInfos{background-color:transparent;border-bottom: 1px solid #1d1d20;}"));
        ui->widgetArianne->setStyleSheet(QStringLiteral(
            "QWidget#widgetArianne{background-color:transparent;border-bottom: 1px solid #1d1d20;}"));
    } else {
        ui->widgetInfos->setStyleSheet(QStringLiteral(
            "QWidget#widgetInfos{background-color:transparent;border-bottom: 1px solid transparent;}"));
        ui->widgetArianne->setStyleSheet(QStringLiteral(
            "QWidget#widgetArianne{background-color:transparent;border-bottom: 1px solid transparent;}"));
    }
    // Without this a later return to the player would load the same selection again.
    pageParameters().clear();
}

void ZMVMainWindow::onClickPreviousHistory()
{
    m_registry->previous();
}

void ZMVMainWindow::onClickNextHistory()
{
    m_registry->next();
}

void ZMVMainWindow::updateLocation(QString key)
{
    m_registry->updateLocation(key);
}

void ZMVMainWindow::needToUpdateAriannePlayer()
{
    m_registry->updateLocation(kPlayer);
}

void ZMVMainWindow::onClickChangeLocation()
{
    static const QStringList levels = {QStringLiteral("buttonLevel1"), QStringLiteral("buttonLevel2"),
                                       QStringLiteral("buttonLevel3")};
    // Turns the clicked button into its level: buttonLevel1 gives 0 and buttonLevel3 gives 2. An
    // unknown sender, or a direct call without one, gives -1.
    m_registry->changeLocation(sender() ? levels.indexOf(sender()->objectName()) : -1);
}

QList<QWidget *> ZMVMainWindow::menuButtons() const
{
    // The one list of menu entries: the constructor connects them and disableButtonsMenu restyles
    // them from it. The names in the form must match those compared in onClickItemMenu.
    return {ui->buttonAccueil, ui->buttonVideos, ui->buttonTelecharger, ui->buttonNouveautes,
            ui->buttonPromo, ui->buttonTop, ui->buttonFavoris, ui->buttonConfiguration,
            ui->buttonCredits, ui->buttonAide, ui->buttonFacebook, ui->buttonTwitter};
}

void ZMVMainWindow::disableButtonsMenu()
{
    for (QWidget *button : menuButtons())
        button->setStyleSheet(QLatin1String(kMenuStyle));
}

void ZMVMainWindow::updateMenu(QString key)
{
    // Every entry goes back to the plain style first, so at most one is highlighted. A key without
    // an entry leaves none.
    disableButtonsMenu();
    QPushButton *button = nullptr;
    if (key == QLatin1String("softwares") || key.contains(QLatin1String(kDetailPrefix))
        || key == QLatin1String("player"))
        button = ui->buttonVideos;
    // The search page has no entry of its own: it counts as the home page's.
    else if (key == QLatin1String("accueil") || key == QLatin1String("search"))
        button = ui->buttonAccueil;
    else if (key == QLatin1String("downloads"))
        button = ui->buttonTelecharger;
    else if (key == QLatin1String("help") || key == QLatin1String("support"))
        button = ui->buttonAide;
    else if (key == QLatin1String("config"))
        button = ui->buttonConfiguration;
    else if (key == QLatin1String("top"))
        button = ui->buttonTop;
    else if (key == QLatin1String("news"))
        button = ui->buttonNouveautes;
    else if (key == QLatin1String("promo"))
        button = ui->buttonPromo;
    else if (key == QLatin1String("favoris"))
        button = ui->buttonFavoris;
    if (button)
        button->setStyleSheet(QLatin1String(kMenuHighlightStyle));
}

void ZMVMainWindow::openLink(const QString &address)
{
    ZMVWebLink::open(address);
}

void ZMVMainWindow::onClickItemMenu()
{
    // A direct call has no sender; the empty name then matches nothing and the click is ignored.
    const QString name = sender() ? sender()->objectName() : QString();
    static const QMap<QString, QString> keys = {
        {QStringLiteral("buttonVideos"), QStringLiteral("softwares")},
        {QStringLiteral("buttonTelecharger"), QStringLiteral("downloads")},
        {QStringLiteral("buttonAccueil"), QStringLiteral("accueil")},
        {QStringLiteral("buttonNouveautes"), QStringLiteral("news")},
        {QStringLiteral("buttonPromo"), QStringLiteral("promo")},
        {QStringLiteral("buttonTop"), QStringLiteral("top")},
        {QStringLiteral("buttonFavoris"), QStringLiteral("favoris")},
        {QStringLiteral("buttonConfiguration"), QStringLiteral("config")},
        {QStringLiteral("buttonAide"), QStringLiteral("help")},
    };
    if (keys.contains(name))
        changePage(keys.value(name), true);
    else if (name == QLatin1String("buttonCredits"))
        openLink(creditsUrl());
    else if (name == QLatin1String("buttonFacebook"))
        openLink(facebookUrl());
    else if (name == QLatin1String("buttonTwitter"))
        openLink(twitterUrl());
}

void ZMVMainWindow::onClickLogo()
{
    changePage(QStringLiteral("accueil"), true);
}

void ZMVMainWindow::onSearchPressed()
{
    const QString text = ui->editSearch->text().trimmed();
    if (text.isEmpty())
        return;
    // The text was copied above, so the box can be emptied before the page changes.
    ui->editSearch->clear();
    ui->editSearch->clearFocus();
    // This makes the search page if needed, so the lookup that follows finds it and can start the
    // search.
    changePage(QStringLiteral("search"), true);
    if (auto *search = qobject_cast<ZMVPageSearch *>(m_registry->page(QStringLiteral("search"))))
        search->newSearch(text);
}

// ---------------------------------------------------------------- user line, state

void ZMVMainWindow::updateUserInfos()
{
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    bool ok = false;
    // The credits come as text; anything that does not read as a whole number counts as 0.
    uint credits = manager->credits().toUInt(&ok, 10);
    if (!ok)
        credits = 0;
    ui->labelInfos->setText(tr("Bonjour %0, il vous reste").replace(QLatin1String("%0"), manager->pseudo()));
    // French counts 0 in the singular, English in the plural: zero has a text of its own.
    const QString text = credits == 0 ? tr("0 crédit") : credits == 1 ? tr("%0 crédit") : tr("%0 crédits");
    // For 12 credits "%0 crédits" becomes "12 crédits", and for 1 the singular form is filled in.
    // The text for zero holds no marker, so the replacement leaves it unchanged.
    ui->labelCredits->setText(QString(text).replace(QLatin1String("%0"), QString::number(credits)));
}

void ZMVMainWindow::onChangeBallonNumber(const int count)
{
    // Zero and negative counts hide the badge.
    if (count > 0) {
        m_ballon->setText(QString::number(count));
        m_ballon->show();
    } else {
        m_ballon->hide();
    }
}

// Reached from two sides, the probe and the manager, so it has to stand being told the same state
// twice.
void ZMVMainWindow::onChangeConnectionState(bool online)
{
    // Reports that arrive after the close find no manager to update.
    if (m_closing)
        return;
    if (online) {
        ZMVAsynchronousSender::flush();
        ui->labelOnline->setText(tr("En ligne"));
        ui->labelOnline->setStyleSheet(QStringLiteral("color:#73ede9;"));
    } else {
        // Offline stands out from online.
        ui->labelOnline->setText(tr("Hors-ligne"));
        ui->labelOnline->setStyleSheet(QStringLiteral("color:#c14278;"));
    }
    // The manager learns the new state before the current page is refreshed, so that the page
    // redraws with it.
    ZMVPurchaseVideoManager::instance()->setConnected(online);
    refreshCurrentPage();
}

void ZMVMainWindow::onDatabaseUpdated()
{
    if (m_closing)
        return;
    refreshCurrentPage();
    if (auto *downloads = qobject_cast<ZMVPageDownloads *>(m_registry->page(QStringLiteral("downloads"))))
        downloads->updateBalloon();
    updateUserInfos();
    // Set before the two calls below, which would otherwise return at once when online. Their
    // empty arguments queue nothing and do not raise the window: they only release the requests
    // that were held for this update.
    m_databaseUpdated = true;
    onNewMessageFromInstance(QString());
    onNewUrlFromInstance(QUrl());
    ui->buttonVideos->setEnabled(ZMVPageSoftwares::hasSoftwareToShow());
}

void ZMVMainWindow::onSessionExpired()
{
    if (m_closing)
        return;
    // Links that waited for a synchronisation get their answer first.
    onLinksSynchronised(m_linkQueue->takeAll());
    // Handling those links can show a popup, and the window may have been closed while it was
    // open.
    if (m_closing)
        return;
    // Leaving the player this way also pauses its video, before the window is hidden behind the
    // session dialog.
    changePage(QStringLiteral("accueil"), false);
    hide();

    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto *content = new QWidget;
    Ui::UISessionDialog form;
    form.setupUi(content);
    dialog.addWidget(content);
    dialog.showDialog(false, true);

    m_signedOut = true;
    onClose();
}

void ZMVMainWindow::onClickDisconnect()
{
    // Once a close is under way its outcome must not change to a sign-out.
    if (m_closing)
        return;
    m_signedOut = true;
    onClose();
}

void ZMVMainWindow::onClose()
{
    if (m_closing)
        return;
    // Set before any other step: the calls below may bring events back here, and the slots and
    // request handlers test it.
    m_closing = true;

    // Pages that have not been made are simply null here and need no stopping.
    if (auto *downloads = qobject_cast<ZMVPageDownloads *>(m_registry->page(QStringLiteral("downloads"))))
        downloads->stopAll();
    if (auto *config = qobject_cast<ZMVPageConfiguration *>(m_registry->page(QStringLiteral("config"))))
        config->cancelUpdateDownload();
    if (auto *player = qobject_cast<ZMVPagePlayer *>(m_registry->page(kPlayer)))
        player->saveVolume();
    m_linkQueue->stop();
    if (m_probe) {
        // A report already posted by the pool thread can still arrive after this; the test of
        // m_closing in onChangeConnectionState stops it.
        disconnect(m_probe, nullptr, this, nullptr);
        m_probe->stop();
        m_probe = nullptr;
    }
    // The manager is handed to its stopper; its late signals must not reach us.
    if (ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance())
        disconnect(manager, nullptr, this, nullptr);
    ZMVPurchaseVideoManager::destroyInstance();
    // The window stays until the fade is over: the last tick then calls close(), which closeEvent
    // lets through.
    fade(false);
}

// ---------------------------------------------------------------- external requests

void ZMVMainWindow::raiseToFront()
{
    ZMVPopupStack::raiseWindow(this);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    activateWindow();
    showNormal();
    // The open modal popup takes the keyboard. Without a window manager
    // nothing keeps a modal window of the toolkit (not one of our popups,
    // which stay above through the raise) above the window: it goes back on
    // top, or the window would stay blocked under a popup nobody can see.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != this && modal->isVisible()) {
        modal->raise();
        modal->activateWindow();
    }
}

void ZMVMainWindow::onNewMessageFromInstance(QString message)
{
    if (!message.isEmpty() && !QFileInfo(message).isFile())
        return;
    // A path already waiting is not queued twice, so a double click repeated while the library
    // loads opens the video once.
    if (!message.isEmpty() && !m_pendingPaths.contains(message))
        m_pendingPaths.append(message);
    if (m_closing)
        return;
    // Online, the library may still change with its first update, so the request waits for
    // onDatabaseUpdated. Offline no update is awaited and the request goes ahead.
    if (ZMVPurchaseVideoManager::instance()->isOnline() && !m_databaseUpdated)
        return;
    // An empty message only asks for the queue to be handled and must not bring the window
    // forward.
    if (!message.isEmpty())
        raiseToFront();
    handlePendingRequests();
}

void ZMVMainWindow::onNewUrlFromInstance(QUrl url)
{
    if (!url.isEmpty() && !m_pendingUrls.contains(url))
        m_pendingUrls.append(url);
    if (m_closing)
        return;
    // The same hold as for paths: a link is judged against a library that has been updated.
    if (ZMVPurchaseVideoManager::instance()->isOnline() && !m_databaseUpdated)
        return;
    if (!url.isEmpty())
        raiseToFront();
    handlePendingRequests();
}

void ZMVMainWindow::handlePendingRequests()
{
    // A request handled here may show a modal popup, whose loop lets further
    // forwarded requests in: those only join the queue, and this loop takes
    // them once the popup is closed, so popups come one at a time.
    if (m_handlingRequests)
        return;
    m_handlingRequests = true;
    // The two flags last for one burst: each kind of error may show its popup once until the
    // queues are empty.
    m_playErrorShown = false;
    m_linkErrorShown = false;
    // The outer loop is needed because handling a link can show a popup, during which a new path
    // may arrive after the path loop has ended.
    while (!m_closing && (!m_pendingPaths.isEmpty() || !m_pendingUrls.isEmpty() || !m_synchronisedUrls.isEmpty())) {
        // The entry leaves the queue before it is handled, so the same file sent again while its
        // popup is open is queued anew. m_closing is tested at each turn because the window can
        // close inside that popup.
        while (!m_closing && !m_pendingPaths.isEmpty())
            handleParameter(m_pendingPaths.takeFirst());
        while (!m_closing && !m_pendingUrls.isEmpty())
            handleUrl(m_pendingUrls.takeFirst());
        while (!m_closing && !m_synchronisedUrls.isEmpty())
            handleLink(m_synchronisedUrls.takeFirst(), true);
    }
    m_handlingRequests = false;
    if (!m_closing)
        refreshCurrentPage();
}

void ZMVMainWindow::handleUrl(QUrl url) { handleLink(url, false); }

void ZMVMainWindow::handleLink(const QUrl &url, bool synchronised)
{
    // remove() both tells whether an earlier popup covered this link and forgets it. The first
    // pass of a link skips it, so the mark survives until the link returns from the queue.
    const bool told = synchronised && m_toldLinks.remove(url);
    if (ZMVExternalRequests::handleLink(this, url))
        return;
    // A course the library does not hold may have been bought a moment ago:
    // online, the link is looked up again after a synchronisation.
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    uint courseId = 0;
    // The library's keys are signed 32-bit numbers, so an id above 2147483647 cannot be looked up
    // and fails at once. Only an unknown course waits: one the library holds would not be helped
    // by a synchronisation.
    if (!synchronised && manager->isOnline() && ZMVExternalRequests::downloadRequest(url, &courseId) && courseId > 0
        && courseId <= uint(std::numeric_limits<qint32>::max()) && !manager->purchases().contains(qint32(courseId))) {
        // In a burst whose popup already said that links could not be
        // acted on, that popup told this one too.
        if (m_handlingRequests && m_linkErrorShown)
            m_toldLinks.insert(url);
        // No popup yet. For an unknown course 42 the link comes back through linksReady and
        // onLinksSynchronised, and is handled with `synchronised` true: a second failure cannot
        // queue it again, so it ends in the popup.
        m_linkQueue->add(url, courseId);
        return;
    }
    // Links of one burst whose course cannot be downloaded share one popup.
    if (!told && firstInBurst(m_linkErrorShown))
        ZMVExternalRequests::showDownloadError(this);
}

void ZMVMainWindow::onLinksSynchronised(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // Links already waiting for their last lookup are not added twice. When a burst is running,
    // the call below returns at once and the running loop takes them.
    for (const QUrl &url : urls)
        if (!m_synchronisedUrls.contains(url))
            m_synchronisedUrls.append(url);
    if (!m_closing)
        handlePendingRequests();
}

bool ZMVMainWindow::firstInBurst(bool &shown)
{
    // Outside a burst each error stands alone and gets its own popup; the flag is left as it is.
    if (!m_handlingRequests)
        return true;
    // With three failing files in a burst the answers are true, false, false, so one popup stands
    // for all three.
    const bool first = !shown;
    shown = true;
    return first;
}

void ZMVMainWindow::handleParameter(QString parameter)
{
    ZMVExternalRequests::openCourseFile(this, parameter);
}

void ZMVMainWindow::showErrorImport()
{
    // Files of one burst of requests that cannot be played share one popup.
    if (firstInBurst(m_playErrorShown))
        ZMVExternalRequests::showPlayError(this);
}

QString ZMVMainWindow::secondsToDate(uint seconds)
{
    return ZMVPagePlayer::timeText(seconds);
}

// ---------------------------------------------------------------- fades

void ZMVMainWindow::fade(bool in)
{
    ZMVWindowFader::start(m_opacityTimer, m_fadeIn, in);
}

void ZMVMainWindow::onTimerUpdateOpacity()
{
    // Each timer tick moves the opacity one step; only the two end states need action here.
    switch (ZMVWindowFader::tick(this, m_opacityTimer, m_opacity, m_fadeIn)) {
    case ZMVWindowFader::FadedIn:
        endOfFadeIn();
        break;
    case ZMVWindowFader::FadedOut:
        // Set before close(): closeEvent would otherwise refuse it and call onClose, which does
        // nothing a second time, and the window would never go.
        m_fadedOut = true;
        close();
        break;
    case ZMVWindowFader::Fading:
        break;
    }
}

void ZMVMainWindow::endOfFadeIn()
{
    if (m_fadeInEnded || m_closing)
        return;
    // The work after the fade-in is done once, and not at all for a window that is already
    // closing. The configuration page is made here because its update check runs without the page
    // being shown.
    m_fadeInEnded = true;
    insertPageInMap(QStringLiteral("config"));
    if (auto *config = qobject_cast<ZMVPageConfiguration *>(m_registry->page(QStringLiteral("config"))))
        config->onClickUpdate();
}

// ---------------------------------------------------------------- window chrome

void ZMVMainWindow::closeEvent(QCloseEvent *event)
{
    // A close from the window system (title bar, Alt+F4, task bar) runs the
    // closing sequence of the close button; the window really closes only
    // at the end of its fade-out.
    if (!m_fadedOut) {
        event->ignore();
        onClose();
        return;
    }
    QDialog::closeEvent(event);
}

void ZMVMainWindow::showEvent(QShowEvent *event)
{
    // The low priority lets the events already waiting go first, so the extra repaint comes after
    // them.
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    QDialog::showEvent(event);
    refreshCurrentPage();
}

bool ZMVMainWindow::isUnderPointer(QWidget *widget, const QPoint &windowPos) const
{
    if (!widget || !widget->isVisible())
        return false;
    // The position is in window coordinates and is converted to the widget's own. A missing or
    // hidden widget is refused before this.
    return widget->rect().contains(widget->mapFrom(this, windowPos));
}

void ZMVMainWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_maximized)
        return;
    const QPoint pos = event->position().toPoint();
    // The title bar is hidden in the learning mode, so there the video itself serves as a handle
    // for dragging.
    const bool onPlayer = m_viewMode == Apprentissage && isUnderPointer(playerPage(), pos);
    if (isUnderPointer(ui->widgetBar, pos) || onPlayer || isUnderPointer(ui->widgetTaskBar, pos))
        ZMVWindowFader::grab(pos, m_dragOffset, m_dragging);
}

void ZMVMainWindow::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    // A window that becomes maximised during a drag stays where it is.
    ZMVWindowFader::follow(this, event, m_dragOffset, m_dragging && !m_maximized);
}

void ZMVMainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    hideInfobulle();
    m_dragging = false;
}

void ZMVMainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isUnderPointer(ui->widgetBar, event->position().toPoint()))
        onMaximize();
}

QList<QWidget *> ZMVMainWindow::shadowWidgets() const
{
    return {ui->widgetShadowLeft, ui->widgetShadowRight, ui->widgetShadowBottom, ui->shadow_bottom_right,
            ui->shadow_bottom_left};
}

void ZMVMainWindow::hideShadows(bool val)
{
    // The shadows are half-transparent pictures around the frame: an opaque
    // window (no compositor) has none, and its frame fills it.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        val = true;
    for (QWidget *shadow : shadowWidgets())
        shadow->setVisible(!val);
}

void ZMVMainWindow::onMaximize()
{
    if (m_maximized) {
        hideShadows(false);
        ui->borderContent->show();
        setGeometry(m_savedGeometry);
        m_sizeGrip->show();
    } else {
        // Taken before anything is hidden or resized, as it is what the second click restores.
        m_savedGeometry = geometry();
        hideShadows(true);
        ui->borderContent->hide();
        // The available area leaves the desktop's own bars visible, unlike the full screen mode,
        // which takes the whole screen.
        if (QScreen *s = screen())
            setGeometry(s->availableGeometry());
        m_sizeGrip->hide();
    }
    m_maximized = !m_maximized;
    refreshCurrentPage();
}

void ZMVMainWindow::onMinimize()
{
    // Flips the minimised state alone and leaves the other state flags as they are.
    setWindowState(windowState() ^ Qt::WindowMinimized);
}

void ZMVMainWindow::recenterWindow()
{
    QScreen *s = screen();
    if (!s)
        return;
    const QRect available = s->availableGeometry();
    move((available.width() - width()) / 2, (available.height() - height()) / 2);
}

void ZMVMainWindow::resizeEvent(QResizeEvent *event)
{
    // toggleViewMode calls this with null to have the layout rules below applied again even when
    // the size has not changed.
    if (event)
        QDialog::resizeEvent(event);
    // The task bar and the pages are made after the form's first resize.
    if (m_taskBar && m_registry) {
        m_taskBar->signetManager()->updatePositions();
        // Under 750 pixels the player buttons and bookmarks have no room on any page. At 750 or
        // more they come back only on the player page; elsewhere nothing is changed.
        if (width() < 750) {
            hidePlayerButtons(true);
            m_taskBar->signetManager()->setAllHidden(true);
        } else if (m_registry->currentKey() == kPlayer) {
            hidePlayerButtons(false);
            m_taskBar->signetManager()->setAllHidden(false);
        }
    }
    // Under 580 pixels of height the section titles give their place to the menu entries.
    const bool tall = height() >= 580;
    for (QWidget *title : {ui->labelBibliotheque, ui->labelBoutique, ui->labelCompte, ui->labelReseaux})
        title->setVisible(tall);
}

void ZMVMainWindow::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // The video player does not follow by itself and is placed over its parent again at each move.
    if (ZMVPagePlayer *player = playerPage())
        player->videoPlayer()->placeOverParent();
}

void ZMVMainWindow::setStaysOnTop(bool on)
{
    // Changing the window flags would re-create the window and end its exec().
    if (!windowHandle())
        winId();
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
}

void ZMVMainWindow::toggleViewMode(uint mode)
{
    const int previous = m_viewMode;
    switch (mode) {
    case Normal:
        ui->widgetMenu->show();
        ui->widgetMenu->repaint();
        ui->widgetBar->show();
        m_sizeGrip->show();
        // The minimum goes back up before the size is restored below.
        setMinimumSize(m_minimumSize);
        m_maximized = false;
        ui->borderContent->show();
        ui->layoutControls->setContentsMargins(210, 0, 0, 0);
        hideShadows(false);
        // From full screen the saved place and size both return. From the learning mode only the
        // size does: the window stays where the user dragged it, as far as the screen allows.
        if (previous == Fullscreen) {
            setGeometry(m_savedGeometry);
        } else {
            resize(m_savedGeometry.size().isValid() ? m_savedGeometry.size() : size());
            // The small learning window may have been dragged near a screen
            // edge: the full-size window comes back whole on its screen.
            if (QScreen *s = screen()) {
                const QRect area = s->availableGeometry();
                // On a screen of 1920 pixels starting at 0, a window 1000 wide at x = 1500 moves
                // to 920. If the window is wider than the area, qMax keeps the upper bound at the
                // left edge, so qBound gets a valid range and the window starts there.
                move(qBound(area.left(), x(), qMax(area.left(), area.right() + 1 - width())),
                     qBound(area.top(), y(), qMax(area.top(), area.bottom() + 1 - height())));
            }
        }
        setStaysOnTop(false);
        break;
    case Fullscreen:
        ui->widgetMenu->hide();
        ui->widgetBar->hide();
        m_sizeGrip->hide();
        setMinimumSize(m_minimumSize);
        // Counts as maximised, which switches off dragging and the rounded shape.
        m_maximized = true;
        ui->borderContent->hide();
        ui->layoutControls->setContentsMargins(11, 0, 0, 0);
        hideShadows(true);
        // Must be read before setGeometry fills the screen; both other modes start from this
        // value.
        m_savedGeometry = geometry();
        setStaysOnTop(true);
        if (QScreen *s = screen())
            setGeometry(s->geometry());
        break;
    case Apprentissage:
        ui->widgetMenu->hide();
        ui->widgetBar->hide();
        ui->borderContent->hide();
        m_sizeGrip->show();
        setMinimumSize(550, 400);
        ui->layoutControls->setContentsMargins(11, 0, 0, 0);
        m_maximized = false;
        hideShadows(false);
        setStaysOnTop(true);
        // Opens at the top left corner of the last saved geometry, not of the current one, which
        // may cover the screen.
        setGeometry(m_savedGeometry.left(), m_savedGeometry.top(), 550, 400);
        break;
    default:
        // An unknown mode changes nothing, not even the stored mode.
        return;
    }
    // Stored before the calls below, because hideControls passes the mode on to the task bar.
    m_viewMode = int(mode);
    hideControls(false);
    hideInfobulle();
    resizeEvent(nullptr);
    setFocus();
    ZMVPopupStack::raiseWindow(this);
}

void ZMVMainWindow::onFullScreenClicked()
{
    // Steps to the next mode; past the learning mode, the last one, it starts again at the normal
    // mode.
    int mode = m_viewMode + 1;
    if (mode < Normal || mode > Apprentissage)
        mode = Normal;
    toggleViewMode(uint(mode));
}

void ZMVMainWindow::onDoubleClickPlayer()
{
    // The signal comes from the player page, but the mode changes only while that page is the one
    // shown.
    if (m_registry->currentKey() == kPlayer)
        onFullScreenClicked();
}

void ZMVMainWindow::keyPressEvent(QKeyEvent *event)
{
    const bool onPlayer = m_registry->currentKey() == kPlayer;
    // Escape leaves both special modes for the normal one, whichever came before.
    if (event->key() == Qt::Key_Escape && (m_viewMode == Fullscreen || m_viewMode == Apprentissage))
        toggleViewMode(Normal);
    if (event->key() == Qt::Key_Space && onPlayer) {
        ZMVPagePlayer *player = playerPage();
        if (player && player->isPlayable())
            player->onPlayClicked();
    }
    if (event->key() == Qt::Key_F && onPlayer)
        onFullScreenClicked();
    if (event->key() == Qt::Key_Escape) {
        // Escape is kept from QDialog, whose own handling would reject the dialog and so end the
        // window.
        event->ignore();
        return;
    }
    event->accept();
    QDialog::keyPressEvent(event);
}

void ZMVMainWindow::keyReleaseEvent(QKeyEvent *event)
{
    // The release is treated like the press, so Escape does not reach QDialog by this way either.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- task bar

void ZMVMainWindow::hideControls(bool val)
{
    // The task bar does not know the view mode or the playing state, so both are passed at each
    // call.
    m_taskBar->hideControls(val, m_viewMode, playerIsPlaying());
}

void ZMVMainWindow::hidePlayerButtons(bool yes)
{
    m_taskBar->hidePlayerButtons(yes);
}

bool ZMVMainWindow::eventFilter(QObject *object, QEvent *event)
{
    // Leaving the search box empties it.
    if (event->type() == QEvent::FocusOut && object == ui->editSearch) {
        ui->editSearch->clear();
        return true;
    }
    // Everything else goes to the task bar, which is told whether the player is shown and decides
    // if the event stops here.
    return m_taskBar->filterBubbleEvent(object, event, m_registry->currentKey() == kPlayer);
}

// ---------------------------------------------------------------- bookmarks

void ZMVMainWindow::onClickSignet(QString text, QTime time)
{
    // The player page may be null while it has not been made; it is passed as it is.
    m_taskBar->addSignet(text, time, playerPage());
}

void ZMVMainWindow::reloadSignets()
{
    m_taskBar->reloadSignets(playerPage());
}
