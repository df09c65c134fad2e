#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageHelp; }

// Help and frequently asked questions.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageHelp : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageHelp(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageHelp() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageHelp *ui;
    QWidget *m_parentPage;
};
