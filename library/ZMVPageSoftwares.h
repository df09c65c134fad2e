#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageSoftwares; }

// Softwares of the user's library.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageSoftwares : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageSoftwares(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageSoftwares() override;

    // True when at least one software of the library has a downloaded course.
    static bool hasSoftwareToShow();

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageSoftwares *ui;
    QWidget *m_parentPage;
};
