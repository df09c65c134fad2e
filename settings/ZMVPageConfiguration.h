#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPageConfiguration; }

// Configuration of the player.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPageConfiguration : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageConfiguration(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageConfiguration() override;

    void cancelUpdateDownload();

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;
    void onClickUpdate();

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageConfiguration *ui;
    QWidget *m_parentPage;
};
