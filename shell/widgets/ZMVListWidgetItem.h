#pragma once
#include <QColor>
#include <QListWidgetItem>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include "ZMVPurchase.h"

class QPixmap;
class ZMVDownloader;

// One software tile of the library: the software's thumbnail in a thin frame
// with its name below; under the pointer, a dark veil tells how many of its
// videos the user has downloaded. A tile whose count is 0 hides itself.
class ZMVListWidgetItem : public QObject, public QListWidgetItem
{
    Q_OBJECT
public:
    ZMVListWidgetItem(const QString &title, uint id, QListWidget *view);
    ~ZMVListWidgetItem() override;

    uint id() const;
    int count() const { return m_count; }
    void setImageUrl(const QString &url);
    void setHovered();
    void refreshCount();

    static void clearHover();
    static void setPurchases(const QMap<qint32, ZMVPurchase> &purchases);
    static ZMVListWidgetItem *hoveredTile();

private slots:
    void onSuccessDownload();
    void onErrorDownload(QNetworkReply::NetworkError error, QString errorText);

private:
    void buildTiles(const QString &path);
    QPixmap composeTile(const QString &path, const QColor &frameColor, bool hover);
    int videoCount();
    void showNormalPicture();
    void dropDownload();

    QPointer<ZMVDownloader> m_download;
    QString m_fileName;
    QPixmap *m_normalPicture = nullptr;
    QPixmap *m_hoverPicture = nullptr;
    QListWidget *m_list;
    QString m_title;
    uint m_id;
    int m_count = -1;
    QString m_imageUrl;
    QString m_downloadPath;
    quint64 m_countedGeneration = 0;

    static QMap<qint32, ZMVPurchase> s_purchases;
    static quint64 s_purchasesGeneration;
    static ZMVListWidgetItem *s_hovered;
};
