#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPagePromo; }

// Courses on promotion.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPagePromo : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPagePromo(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPagePromo() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPagePromo *ui;
    QWidget *m_parentPage;
};
