#pragma once
#include <QPointer>
#include <QPushButton>
#include <QString>

class ZMVSignetManager;
class ZMVVideoPlayer;

// A bookmark's marker over the seek bar: a click seeks to its moment, a drag
// off the marker deletes the bookmark.
class ZMVSignetWidget : public QPushButton
{
    Q_OBJECT
public:
    ZMVSignetWidget(ZMVSignetManager *manager, ZMVVideoPlayer *player, QWidget *seeker, QWidget *parent);

    void setPosition(qint64 ms);
    qint64 position() const { return m_position; }
    void setName(const QString &label);
    QString name() const { return m_name; }
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    bool isDeleted() const { return m_deleted; }

    void updatePosition();

public slots:
    void onClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    qint64 m_position = 0;
    int m_x = 0;
    int m_y = 0;
    QPointer<ZMVVideoPlayer> m_player;
    QPointer<QWidget> m_seeker;
    int m_index = 0;
    QString m_name;
    ZMVSignetManager *m_manager;
    bool m_deleted = false;
};
