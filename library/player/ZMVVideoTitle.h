#pragma once
#include <QDialog>

class QGraphicsOpacityEffect;
class QTimer;
namespace Ui { class ZMVVideoTitle; }

// The video's title over the bottom-left of the video: shown for two seconds,
// then faded out.
class ZMVVideoTitle : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVVideoTitle(QWidget *parent);
    ~ZMVVideoTitle() override;

    void setTitle(const QString &title);
    // True until the fade has ended.
    bool isDisplaying() const { return m_opacity > 0; }
    double opacity() const { return m_opacity; }

public slots:
    void display();
    void onTimeout();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void applyOpacity();

    Ui::ZMVVideoTitle *ui;
    QGraphicsOpacityEffect *m_fade = nullptr;
    double m_opacity = 1.0; // the window keeps its opacity in 1/255 steps only
    QTimer *m_timer;
};
