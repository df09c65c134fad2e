#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageNews; }

// New courses.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageNews : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageNews(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageNews() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageNews *ui;
    QWidget *m_parentPage;
};
