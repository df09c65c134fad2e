#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageContact; }

// Message to the support.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageContact : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageContact(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageContact() override;

    void setParentPage(QWidget *parent);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageContact *ui;
    QWidget *m_parentPage;
};
