#pragma once
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include "IZMVPage.h"
#include "ZMVPurchase.h"

namespace Ui { class ZMVPageDetailSoftware; }
class ZMVAsyncImage;
class ZMVDetailSoftwareItem;
class ZMVPaginationWidget;

// The downloaded videos of one software of the user's library, grouped by
// course and chapter, 15 videos a page, with nine orders and filters, the
// e-mail subscription to the software's news, and per row the progress, the
// support files, relinking a missing file and removing from the library.
class ZMVPageDetailSoftware : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    // (video file id, course id) of one listed video.
    typedef QPair<quint32, quint32> Entry;

    explicit ZMVPageDetailSoftware(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageDetailSoftware() override;

    void setParentPage(QWidget *parent);
    void setSoftware(uint softwareId);
    uint softwareId() const;
    // The videos of the list whose file exists, in display order.
    void playlist(QList<QVariant> &courseIds, QList<QVariant> &videoIds);

    QList<Entry> entries() const { return m_entries; }
    int sortMode() const { return m_sortMode; }
    bool isSubscribed() const { return m_subscribed; }
    ZMVPaginationWidget *pagination() const { return m_pagination; }
    // The rows of the current pagination page, top to bottom.
    QList<ZMVDetailSoftwareItem *> rows() const;
    // Takes a file chosen for a row whose file is missing.
    void relinkVideo(ZMVDetailSoftwareItem *item, const QString &path);
    // Whether a chosen file can stand for a video: the downloads and the
    // importers name every file "<file id> - <title>.zel".
    static bool acceptsFileFor(const QString &path, quint32 fileId);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private slots:
    void onClickSupport();
    void updateAbo();
    void onClickVisiter();
    void onClickAbonnement();
    void onChangePage(int first, int last);
    void onClickSort();
    void onClickTutorial(ZMVDetailSoftwareItem *item);
    void onClickDelete(ZMVDetailSoftwareItem *item);
    void onClickParcourir(ZMVDetailSoftwareItem *item);
    void showParcourirError();
    void onMouseOver(ZMVDetailSoftwareItem *item);

private:
    // One course while the display order is built.
    struct SortEntry
    {
        QString title;
        float progress = 0;
        int courseId = 0;
        int mode = 1;
        QDateTime date;
        QMap<int, QList<QPair<quint32, int>>> chapters;   // chapter -> (file id, order)
    };

    QList<Entry> buildEntries(const QMap<qint32, ZMVPurchase> &purchases) const;
    static float courseProgress(const ZMVPurchase &course);

    Ui::ZMVPageDetailSoftware *ui;
    QWidget *m_breadcrumbParent;
    QString m_softwareName;
    uint m_softwareId = 0;
    ZMVAsyncImage *m_thumbnail = nullptr;
    QString m_softwareUrl;
    bool m_subscribed = false;
    ZMVPaginationWidget *m_pagination = nullptr;
    QList<Entry> m_entries;
    int m_sortMode = 1;
    bool m_refreshEnabled = true;
    bool m_listed = false;   // the list was built once
};
