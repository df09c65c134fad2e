#pragma once
#include <QDialog>
#include <QPointer>
#include <QTimer>

class QGraphicsColorizeEffect;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class ZMVDialog;
}

// The frame of every popup: a dark rounded panel with a drop shadow and a
// round close button on its corner, holding one content widget. It centres
// itself on a background window and darkens that window while it is up, and
// tells which of its three answers closed it.
class ZMVDialog : public QDialog
{
    Q_OBJECT
public:
    enum Result { Yes = 0, No = 1, Cancel = 2 };

    explicit ZMVDialog(QWidget *parent = nullptr,
                       Qt::WindowFlags f = Qt::Dialog | Qt::FramelessWindowHint);
    ~ZMVDialog() override;

    // Shows the popup; a modal show returns the answer once it has closed,
    // a modeless one returns the current answer at once.
    int showDialog(bool animated = false, bool modal = true);

    // 0: round image button, 1: invisible button, 2: invisible and inert.
    void setCloseButtonStyle(int style);
    // The window to centre on and to darken (not owned).
    void setBackgroundWidget(QWidget *widget);
    QWidget *backgroundWidget() const;
    // The layout takes the content over.
    void addWidget(QWidget *content);
    void setContentMargins(int top, int left, int bottom, int right);

    int answer() const { return m_result; }
    QPushButton *closeButton() const { return m_closeButton; }

public slots:
    void closeWithYes();
    void closeWithNo();
    void closeWithCancel();
    // Removes the darkening and closes; the answer is left as it is.
    void close();
    // Modal show without animation.
    void show();

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onTimeout();

private:
    void handleKey(QKeyEvent *event, bool press);
    void place();
    QGraphicsColorizeEffect *ownEffect();
    void chooseEffect();
    void applyStrength(qreal strength);
    void undoDarkening();
    static void repaintLater(QWidget *window);

    Ui::ZMVDialog *ui;
    QPushButton *m_closeButton = nullptr;
    int m_closeButtonStyle = 0;
    int m_result = Cancel;
    // The effect this popup created (a child of the popup) and the one it
    // darkens with, which may belong to another popup: both are guarded,
    // since either can be destroyed by its owner or by the window it sits on.
    QPointer<QGraphicsColorizeEffect> m_ownEffect;
    QPointer<QGraphicsColorizeEffect> m_effect;
    qreal m_strength = 0.0;
    qreal m_step = 0.05;
    QTimer m_timer;
    QPointer<QWidget> m_background;
    bool m_animated = false;
    bool m_modal = false;
    bool m_closing = false;
};
