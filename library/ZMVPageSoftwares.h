#pragma once
#include <QList>
#include <QMap>
#include <QWidget>
#include "IZMVPage.h"
#include "ZMVPurchase.h"
#include "ZMVSoftware.h"

namespace Ui { class ZMVPageSoftwares; }
class QListWidgetItem;
class ZMVListWidget;

// Entry page of the user's library: one tile per software that has at least
// one downloaded, visible course, in name order. Hovering a tile tells how
// many videos it holds; clicking it opens the software's detail page.
class ZMVPageSoftwares : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageSoftwares(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageSoftwares() override;

    // True when at least one software of the library has a downloaded course.
    static bool hasSoftwareToShow();
    // True when a course of the map lists the software, has a video with a
    // stored local path and does not have all its videos hidden.
    static bool hasDownloadedCourse(uint softwareId, const QMap<qint32, ZMVPurchase> &purchases);

    ZMVListWidget *tileList() const { return m_list; }
    QList<ZMVSoftware> shownSoftwares() const { return m_shown; }

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private slots:
    void onItemEntered(QListWidgetItem *item);
    void onItemClicked(QListWidgetItem *item);

private:
    Ui::ZMVPageSoftwares *ui;
    ZMVListWidget *m_list = nullptr;
    QWidget *m_parentPage;
    QList<ZMVSoftware> m_shown;
};
