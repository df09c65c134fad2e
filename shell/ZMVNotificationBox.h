#pragma once
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace Ui { class ZMVNotificationBox; }

// A small always-on-top box that slides in at a corner or edge of the screen,
// stays four seconds, slides out and fades. A click acts on the box's data:
// open a page of the main window, open a web address, or play a video.
class ZMVNotificationBox : public QWidget
{
    Q_OBJECT
public:
    enum Position { TopLeft = 0, TopCenter = 1, TopRight = 2, BottomLeft = 3, BottomCenter = 4, BottomRight = 5 };

    static void notify(const QString &title, const QString &text, const QByteArray &data, bool autoHide);
    static void notify(const QString &title, const QString &text, bool autoHide);
    static void notifyVideo(const QString &title, const QString &text, int softwareId, int videoId, bool autoHide);
    static void notifyLink(const QString &title, const QString &text, const char *target, bool autoHide);
    static void setDefaultPosition(int position);
    static int defaultPosition();
    static void openData(const QByteArray &data);
    // Click data of a link target: a web address when it holds "://" or "www.", a page key otherwise.
    static QByteArray linkData(const QString &target);
    static QList<ZMVNotificationBox *> openBoxes();

    ~ZMVNotificationBox() override;

    void setTitle(const QString &title);
    void setText(const QString &text);
    void setData(const QByteArray &data);
    QByteArray data() const { return m_data; }
    void popup(int position, int slideDurationMs, bool autoHide);
    QPoint computePosition(int position);

    int state() const { return m_state; }
    int stackIndex() const { return m_stackIndex; }
    int position() const { return m_position; }
    QPoint targetPosition() const { return m_target; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void stepNotificationBox();
    void cancel();

private:
    explicit ZMVNotificationBox(QWidget *parent);
    static QString elide(const QString &text, const QWidget *label);

    Ui::ZMVNotificationBox *ui;
    bool m_left = false;   // slid out: the close that ends it
    int m_state = 0;
    int m_stackIndex = 0;
    int m_position = TopRight;
    float m_dx = 0;
    float m_dy = 0;
    QPoint m_current;
    double m_currentX = 0;
    double m_currentY = 0;
    QPoint m_target;
    int m_insetX = 10;
    int m_insetY = 10;
    double m_slideDuration = 0;
    double m_opacityStep = 0;
    double m_opacity = 0;
    double m_stepX = 0;
    double m_stepY = 0;
    bool m_autoHide = true;
    QTimer m_timer;
    QByteArray m_data;

    static QList<ZMVNotificationBox *> s_boxes;
    static int s_defaultPosition;
    static constexpr int kSlideDurationMs = 200;
    static constexpr int kDisplayTimeMs = 4000;
    static constexpr int kTickMs = 40;
};
