#pragma once
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include "ZMVPurchase.h"
#include "ZMVSoftware.h"
#include "IZMVPage.h"

namespace Ui { class ZMVPageDownloads; }
class QLayout;
class ZMVDialog;
class ZMVDownloadWidget;
class ZMVLoadingFrame;
class ZMVPaginationWidget;

// The page "downloads": one row per purchased course that still has videos
// without a local file, 15 rows per page, with "download all", the sort bar,
// the age of the last synchronisation and the pending count for the badge of
// the main window's downloads button.
class ZMVPageDownloads : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 15;

    explicit ZMVPageDownloads(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZMVPageDownloads() override;

    // Page interface.
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

    // A download link: starts the course's download, or shows the course when
    // it is already downloaded; otherwise tells the user that it cannot be.
    void downloadMivo(uint courseId);
    // The same without telling: false when the course can be neither
    // downloaded nor shown (nothing was done).
    bool startMivo(uint courseId);
    // The popup that says a linked course cannot be downloaded.
    void showMivoError();
    void stopAll();
    void updateBalloon();
    static void selectDateDescSort();

    // For the rows.
    int sortMode() const { return m_sortMode; }
    const QMap<qint32, ZMVSoftware> &softwareMap() const { return m_softwareMap; }
    void insertChildRow(ZMVDownloadWidget *row, ZMVDownloadWidget *child, int offset);
    void removeRow(ZMVDownloadWidget *row);

    // Shows a course's first video: its software's detail page, then the
    // player. The emitter's onChangePage(QString,bool) asks for the pages.
    static void openCourse(QObject *emitter, const ZMVPurchase &course);

    // The age of the last synchronisation as the page writes it.
    static QString ageText(qint64 stamp, qint64 now);

    QMap<quint32, ZMVDownloadWidget *> rows() const { return m_rows; }
    QList<ZMVDownloadWidget *> sortedRows() const { return m_sortedRows; }
    ZMVPaginationWidget *pagination() const { return m_pagination; }
    // The number last given to the badge (-1 before the first).
    int badgeNumber() const { return m_badge; }

signals:
    void onChangePage(const QString &key, bool saveToHistory);

public slots:
    void showNoConnectionDialog();

private slots:
    void onClickRefresh();
    void onUpdateStarted();
    void onUpdateEnded();
    void refreshLastUpdate();
    void onConnectionStateChanged(bool value);
    void onClickSupport();
    void changePage(int first, int last);
    void clearLayout(QLayout *layout);
    void sort();
    void onDownloadAllClicked();

private:
    // What a refresh does to the rows: one row per course of the library
    // that misses a file, rebuilt when the set of those courses changed.
    void updateRows();
    static QSet<quint32> pendingCourses(const QMap<qint32, ZMVPurchase> &purchases);
    void setBadge(int count);
    QWidget *mainWindow() const;

    int m_sortMode = 1;
    int m_pendingCount = -1;
    QSet<quint32> m_pendingIds;
    bool m_online = true;
    QWidget *m_breadcrumbParent;
    Ui::ZMVPageDownloads *ui;
    QMap<quint32, ZMVDownloadWidget *> m_rows;
    QList<ZMVDownloadWidget *> m_sortedRows;
    QTimer m_timer;
    ZMVDialog *m_connectionDialog = nullptr;
    ZMVLoadingFrame *m_loadingFrame = nullptr;
    ZMVPaginationWidget *m_pagination = nullptr;
    QMap<qint32, ZMVSoftware> m_softwareMap;
    int m_badge = -1;

    static ZMVPageDownloads *s_instance;
};
