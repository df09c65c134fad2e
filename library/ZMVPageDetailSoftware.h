#pragma once
#include <QList>
#include <QVariant>
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageDetailSoftware; }

// Courses of one software of the user's library.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageDetailSoftware : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageDetailSoftware(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageDetailSoftware() override;

    void setParentPage(QWidget *parent);
    void setSoftware(uint softwareId);
    uint softwareId() const;
    // The player's playlist: for each listed video whose file exists, its
    // course id and its file id are appended, in display order.
    void playlist(QList<QVariant> &courseIds, QList<QVariant> &videoIds);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageDetailSoftware *ui;
    QWidget *m_parentPage;
    uint m_softwareId = 0;
};
