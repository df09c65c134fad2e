/*
 * Declares a dialog with a media time in milliseconds, read back through currentTime(), and a
 * signal with no arguments by which it tells its owner about closing.
 */
#pragma once
#include <QDialog>

namespace Ui { class ZMVAddSignetWidget; }
class QPushButton;

// The add-bookmark box in the video's bottom-right corner: a time and a title.
class ZMVAddSignetWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVAddSignetWidget(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVAddSignetWidget() override;

    virtual void setBoxHidden(bool hide);
    void setCurrentTime(qint64 ms);
    void setMaxTime(qint64 ms);
    qint64 currentTime() const { return m_currentTime; }

signals:
    void closeAddSignetClicked();

private slots:
    void onOK();
    void onExit();

private:
    Ui::ZMVAddSignetWidget *ui;
    // Null until assigned, so code that can run earlier must check it first.
    QPushButton *m_exitButton = nullptr;
    qint64 m_currentTime = 0;
};
