#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageDownloads; }

// Courses that still have videos to download.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageDownloads : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageDownloads(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageDownloads() override;

    void downloadMivo(uint courseId);
    void stopAll();
    void updateBalloon();

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageDownloads *ui;
    QWidget *m_parentPage;
};
