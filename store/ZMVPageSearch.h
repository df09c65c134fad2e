#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageSearch; }

// Search in the store.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageSearch : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageSearch(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageSearch() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;
    void newSearch(QString request);

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageSearch *ui;
    QWidget *m_parentPage;
};
