#pragma once
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTime>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVector>

namespace Ui { class ZMVMainWindow; }
class QLabel;
class QSizeGrip;
class QTimer;
class ZMVConnectionStateManager;
class ZMVDownloadLinkQueue;
class ZMVPagePlayer;
class ZMVPageRegistry;
class ZMVPlayerTaskBar;
class ZMVSignetManager;
class ZMVVideoSeeker;
class ZMVVideoVolumeSlider;

// The program's main window: a frameless, translucent dialog that shows one
// page at a time, with the left menu, the breadcrumb, the user line and the
// player's task bar. One instance exists per signed-in session.
// The pages, their history and the breadcrumb are kept by a page registry,
// the player's controls by a task bar; the slots of both forward to them.
class ZMVMainWindow : public QDialog
{
    Q_OBJECT
public:
    enum ViewMode { Normal = 0, Fullscreen = 1, Apprentissage = 2 };

    typedef QMap<QString, QPair<QWidget *, int>> PageMap;

    static bool create(bool online, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    static ZMVMainWindow *instance();
    static void deleteInstance();

    // Navigation parameters ("idSoftware", "parentArianne", "selectedIdVideo")
    // read by the player page when "player" is shown; cleared by every
    // effective page change.
    static QMap<QString, QVariant> &pageParameters();

    PageMap &pages();
    QWidget *currentPage() const;
    QString currentKey() const;
    // Page keys in the order they were recorded, and the current position.
    QVector<QString> history() const;
    int historyIndex() const;
    // (key, title) of each breadcrumb level, root first.
    QVector<QPair<QString, QString>> breadcrumb() const;

    void fade(bool in);
    bool isSignedOut() const;
    bool installUpdateOnExit() const;
    void setInstallUpdateOnExit(bool install);
    void setBallonNumber(int count);
    void setSearchEnabled(bool enabled);
    int viewMode() const;
    void hideInfobulle();
    // True while maximised and while in full screen.
    bool maximizedFlag() const;
    // Opacity of the fade as computed (the window system rounds its own copy).
    double fadeOpacity() const;
    // The task bar's seek bar and volume slider, and the bookmark markers' store.
    ZMVVideoSeeker *seeker() const;
    ZMVVideoVolumeSlider *volumeSlider() const;
    ZMVSignetManager *signetManager() const;

public slots:
    void onNewMessageFromInstance(QString message);
    void onNewUrlFromInstance(QUrl url);
    void onClickSignet(QString text, QTime time);
    void onClose();
    void onFullScreenClicked();
    void toggleViewMode(uint mode);
    void changePage(const QString &key, bool saveToHistory);

signals:
    void changeBallonNumber(const int count);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private slots:
    void onClickLogo();
    void onSessionExpired();
    void onDoubleClickPlayer();
    void reloadSignets();
    void recenterWindow();
    bool eventFilter(QObject *object, QEvent *event) override;
    void onSearchPressed();
    void updateUserInfos();
    void onTimerUpdateOpacity();
    void handleParameter(QString parameter);
    void handleUrl(QUrl url);
    void showErrorImport();
    void hidePlayerButtons(bool yes);
    void hideShadows(bool val);
    QString secondsToDate(uint seconds);
    void needToUpdateAriannePlayer();
    void onDatabaseUpdated();
    void hideControls(bool val);
    void onChangeConnectionState(bool online);
    void onClickChangeLocation();
    void updateLocation(QString key);
    void updateMenu(QString key);
    void onClickNextHistory();
    void onClickPreviousHistory();
    void insertPageInMap(QString key);
    void onClickDisconnect();
    void onClickItemMenu();
    void disableButtonsMenu();
    void onChangeBallonNumber(const int count);
    void onMaximize();
    void onMinimize();

private:
    ZMVMainWindow(bool online, QWidget *parent, Qt::WindowFlags flags);
    ~ZMVMainWindow() override;

    void registerPages();
    void beforePageChange(const QString &key, QWidget *page);
    void afterPageChange(const QString &key);
    ZMVPagePlayer *playerPage() const;
    void endOfFadeIn();
    void setStaysOnTop(bool on);
    bool isUnderPointer(QWidget *widget, const QPoint &windowPos) const;
    bool playerIsPlaying() const;
    QList<QWidget *> shadowWidgets() const;
    QList<QWidget *> menuButtons() const;
    void refreshCurrentPage();
    void raiseToFront();
    void handlePendingRequests();
    // One link; `synchronised`: its course was already looked for after a
    // synchronisation, so a course still unknown is told at once.
    void handleLink(const QUrl &url, bool synchronised);
    void onLinksSynchronised(const QList<QUrl> &urls);
    // Whether a popup of one kind is to show: once per burst of requests
    // (`shown` records it), every time outside one.
    bool firstInBurst(bool &shown);
    static void openLink(const QString &address);

    static ZMVMainWindow *s_instance;

    Ui::ZMVMainWindow *ui;
    QPoint m_dragOffset;
    QRect m_savedGeometry;
    bool m_signedOut = false;
    bool m_installUpdate = false;
    bool m_maximized = false;
    QSizeGrip *m_sizeGrip = nullptr;
    QLabel *m_ballon = nullptr;

    ZMVPageRegistry *m_registry = nullptr;
    ZMVPlayerTaskBar *m_taskBar = nullptr;
    bool m_dragging = false;
    int m_viewMode = Normal;
    bool m_databaseUpdated = false;
    QStringList m_pendingPaths;
    QList<QUrl> m_pendingUrls;
    // Links whose course was still unknown after a synchronisation.
    QList<QUrl> m_synchronisedUrls;
    // Links sent to wait for a synchronisation in a burst that already had
    // its link popup.
    QSet<QUrl> m_toldLinks;
    ZMVDownloadLinkQueue *m_linkQueue = nullptr;
    bool m_handlingRequests = false;
    bool m_playErrorShown = false;
    bool m_linkErrorShown = false;
    QTimer *m_opacityTimer = nullptr;
    bool m_fadeIn = false;
    double m_opacity = 0.0;
    bool m_fadeInEnded = false;
    bool m_closing = false;
    bool m_fadedOut = false;
    QSize m_minimumSize;
    ZMVConnectionStateManager *m_probe = nullptr;
};
