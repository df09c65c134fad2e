#pragma once
#include <QWidget>
#include "IZMVPage.h"

namespace Ui { class ZMVPagePlayer; }

// Player of the downloaded course videos.
// The page's content comes with the work on its area; until then it shows
// an empty page.
class ZMVPagePlayer : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPagePlayer(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPagePlayer() override;

    void setSoftware(uint softwareId);
    void setParentPage(QWidget *parent);
    void loadIfAny();
    bool isPlayable() const;
    uint currentVideoId() const;
    // Player state: 0 while a video plays.
    int videoState() const;
    void saveVolume();
    void loadVolume();

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;
    void onPlayClicked();

signals:
    void onChangePage(const QString &key, bool saveToHistory);
    void needToUpdateArianne();
    void needToReloadSignets();
    void onDoubleClick();

private:
    Ui::ZMVPagePlayer *ui;
    QWidget *m_parentPage;
    QString m_title;
    uint m_softwareId = 0;
    int m_state = -1;
};
