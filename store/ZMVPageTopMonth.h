#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageTopMonth; }

// Top courses of the month.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageTopMonth : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageTopMonth(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageTopMonth() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageTopMonth *ui;
    QWidget *m_parentPage;
};
