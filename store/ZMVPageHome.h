#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageHome; }

// Home page of the store.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageHome : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageHome(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageHome() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageHome *ui;
    QWidget *m_parentPage;
};
