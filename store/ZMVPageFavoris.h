#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageFavoris; }

// The user's favourite courses.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageFavoris : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageFavoris(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageFavoris() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageFavoris *ui;
    QWidget *m_parentPage;
};
