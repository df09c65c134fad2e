#pragma once
#include "ZMVDialog.h"

namespace Ui { class ZMVPreviewPlayer; }
class ZMVLoadingFrame;
class ZMVVideoPlayer;
class ZMVVideoSeeker;

// The popup that plays a course's preview from its address.
class ZMVPreviewPlayer : public ZMVDialog
{
    Q_OBJECT
public:
    explicit ZMVPreviewPlayer(QWidget *parent = nullptr);
    ~ZMVPreviewPlayer() override;

    // Plays the address; returns when the popup has closed.
    void playUrl(const QString &url, int width, int height);

    ZMVVideoPlayer *videoPlayer() const { return m_player; }
    ZMVLoadingFrame *loadingFrame() const { return m_loading; }
    ZMVVideoSeeker *seeker() const { return m_seeker; }

    // True for an http or https address, the only ones played.
    static bool isPreviewAddress(const QString &url);

    // "m:ss" with the minutes not limited; -1 counts as 0.
    static QString previewTime(qint64 ms);

public slots:
    void play();
    void pause();

private slots:
    void onDialogClosed();
    void buffering(bool state);
    void tick(qint64 time, qint64 length);
    void finished();
    void seek(int value);

private:
    Ui::ZMVPreviewPlayer *ui;
    QWidget *m_content = nullptr;
    ZMVLoadingFrame *m_loading = nullptr;
    ZMVVideoPlayer *m_player = nullptr;
    ZMVVideoSeeker *m_seeker = nullptr;
};
