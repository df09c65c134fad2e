#pragma once
#include <QMap>
#include <QString>
#include <QWidget>
#include "ZMVPurchase.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// One line of a software's detail page: a course (kind 0) with the mean
// progress of its shown videos and its support files, a chapter title
// (kind 1), or a video (kind 2) with its duration and watched share, or the
// "missing file" notice and a browse button when its file is gone. The line
// only shows data and reports clicks; the page does the work.
class ZMVDetailSoftwareItem : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Course = 0, Chapter = 1, Video = 2 };

    explicit ZMVDetailSoftwareItem(int kind, QWidget *parent = nullptr);

    void setVideoId(int id);
    void setCourseId(int id);
    void setChapter(int chapter);
    int kind() const;
    int videoId() const;
    int courseId() const;
    int chapter() const;

    void refresh(const QMap<qint32, ZMVPurchase> &purchases);
    void clearHover();

    // State read by the page and its tests.
    bool fileExists() const { return m_fileExists; }
    bool isHovered() const { return m_hover; }
    int progress() const { return m_progress; }
    QString supportUrl() const { return m_supportUrl; }

signals:
    void mouseOver(ZMVDetailSoftwareItem *video);
    void parcourirClicked(ZMVDetailSoftwareItem *video);
    void videoClicked(ZMVDetailSoftwareItem *video);
    void deleteClicked(ZMVDetailSoftwareItem *video);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onClickTitle();
    void onClickParcourir();
    void onClickDelete();
    void onClickSupportFiles();

private:
    void ensureStateParts();
    void refreshVideo(const ZMVVideoFile &video);
    void refreshCourse(const ZMVPurchase &course);

    int m_kind;
    int m_videoId = 0;
    int m_courseId = 0;
    int m_chapter = 0;
    bool m_initialised = false;
    bool m_hover = false;
    bool m_fileExists = false;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_parcourirButton = nullptr;
    QPushButton *m_titleButton = nullptr;
    QPushButton *m_missingFileButton = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_percentLabel = nullptr;
    int m_progress = 0;
    QString m_supportUrl;
    QHBoxLayout *m_layout = nullptr;
};
