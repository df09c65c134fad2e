#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPagePlayer; }
class QAbstractButton;
class QLabel;
class ZMVAddCommentWidget;
class ZMVAddSignetWidget;
class ZMVUnfocusAnimation;
class ZMVVideoPlayer;
class ZMVVideoSeeker;
class ZMVVideoVolumeSlider;

// Plays the downloaded videos of one software, one after the other. The
// controls live in the main window's task bar and are handed over once.
class ZMVPagePlayer : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPagePlayer(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPagePlayer() override;

    // Task-bar controls, handed over by the main window.
    void setPlayButton(QAbstractButton *button);
    void setPauseButton(QAbstractButton *button);
    void setPreviousButton(QAbstractButton *button);
    void setNextButton(QAbstractButton *button);
    void setMuteButton(QAbstractButton *button);
    void setVolumeSlider(ZMVVideoVolumeSlider *slider);
    void setSeeker(ZMVVideoSeeker *seeker);
    void setTotalTimeLabel(QLabel *label);
    void setCurrentTimeLabel(QLabel *label);
    void setLinkButton(QAbstractButton *button);
    void setCommentButton(QAbstractButton *button);
    void setSignetButton(QAbstractButton *button);

    // Navigation: the software whose videos are played, the breadcrumb parent,
    // then the selected video is loaded.
    void setSoftware(uint softwareId);
    void setParentPage(QWidget *parent);
    void loadIfAny();

    bool isPlayable() const;
    uint currentVideoId() const;
    uint currentCourseId() const;
    ZMVVideoPlayer *videoPlayer() const;
    // The video player's state: 0 while a video plays.
    int videoState() const;
    // The playlist: course ids and video ids, index by index.
    QList<QVariant> courseIds() const { return m_courseIds; }
    QList<QVariant> videoIds() const { return m_videoIds; }
    int currentIndex() const { return m_index; }

    void saveVolume();
    void loadVolume();

    ZMVAddSignetWidget *signetBox() const { return m_signetBox; }
    ZMVAddCommentWidget *commentBox() const { return m_commentBox; }

    // "m:ss" below one hour, "h:mm:ss" from one hour on.
    static QString timeText(uint seconds);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;
    void onPlayClicked();
    QString secondsToDate(uint seconds);

signals:
    void onChangePage(const QString &key, bool saveToHistory);
    void needToUpdateArianne();
    void needToReloadSignets();
    void onDoubleClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onPlaying();
    void onStopped();
    void onPlayError();
    void onFacebookClicked();
    void toggleSignetBox();
    void toggleCommentBox();
    void fillVideosTabs();
    void disableInterface(bool disable);
    void loadActualVideo();
    void updateButtons();
    void onMuteClicked();
    void onFinished();
    void onTick(qint64 current, qint64 total);
    void onPreviousClicked();
    void onNextClicked();
    void onZelUrlClicked();

private:
    void hideBoxes();
    void showPlayErrorPopup();
    void focusVideo();
    void unfocusVideo();
    void showPlayButton(bool play);
    bool playlistValid() const;
    static void openWebAddress(const QString &address);

    ZMVVideoPlayer *m_player = nullptr;
    int m_index = 0;
    QList<QVariant> m_videoIds;
    QList<QVariant> m_courseIds;
    Ui::ZMVPagePlayer *ui;
    QWidget *m_parentPage;
    QString m_title;
    uint m_softwareId = 0;
    QPointer<QAbstractButton> m_playButton;
    QPointer<QAbstractButton> m_pauseButton;
    QPointer<QAbstractButton> m_nextButton;
    QPointer<QAbstractButton> m_previousButton;
    QPointer<QAbstractButton> m_linkButton;
    QPointer<QLabel> m_totalTimeLabel;
    QPointer<QLabel> m_currentTimeLabel;
    QPointer<ZMVVideoSeeker> m_seeker;
    QPointer<ZMVVideoVolumeSlider> m_volumeSlider;
    QPointer<QAbstractButton> m_muteButton;
    QString m_courseUrl;
    ZMVUnfocusAnimation *m_unfocus = nullptr;
    bool m_playable = true;
    QPointer<QAbstractButton> m_commentButton;
    QPointer<QAbstractButton> m_signetButton;
    QString m_path;
    int m_width = 0;
    int m_height = 0;
    ZMVAddSignetWidget *m_signetBox = nullptr;
    ZMVAddCommentWidget *m_commentBox = nullptr;
    bool m_firstTick = true;
    // Presses the page received since it was shown or loaded a video.
    int m_pressesSeen = 0;
    // Play was asked and the player has not reported playing yet: a box
    // opened meanwhile stays open when it does.
    bool m_awaitingPlaying = false;
};
