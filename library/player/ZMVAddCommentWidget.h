/*
 * Holds two forms in one dialog, each set up by its own Ui class in its own container. Opening the
 * box picks the form from the purchase's commented flag; submitting sets that flag, queues the
 * request and swaps the forms. Closing is only asked for by signal, so the receiver has to hide
 * the box.
 */
#pragma once
#include <QDialog>

namespace Ui {
class ZMVAddCommentWidget;
class ZMVAddCommentDoneWidget;
}
class QPushButton;
class ZMVMarkWidget;

// The rating box in the video's bottom-right corner: 1 to 5 stars and a
// comment, queued for the web service; a thank-you form once the course is
// rated.
class ZMVAddCommentWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVAddCommentWidget(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVAddCommentWidget() override;

    virtual void setBoxHidden(bool hide);
    // Call it before setBoxHidden(false), which looks up the purchase under this id to choose the
    // form.
    void setMivoId(uint courseId);
    uint mivoId() const { return m_mivoId; }

    ZMVMarkWidget *markWidget() const { return m_mark; }
    QWidget *commentContainer() const { return m_commentContainer; }
    QWidget *doneContainer() const { return m_doneContainer; }

signals:
    void facebookClicked();
    void closeAddCommentClicked();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void showForm();
    void showCommentUI();
    void showFormDone();
    void onTextChanged();
    void onMarkChanged(int mark);
    void onSubmit();
    void onClickFacebook();
    void onExit();

private:
    void showContainer(QWidget *shown, QWidget *hidden);
    void fitToVideo();

    Ui::ZMVAddCommentWidget *ui;
    Ui::ZMVAddCommentDoneWidget *uiDone;
    ZMVMarkWidget *m_mark = nullptr;
    uint m_mivoId = 0;
    QWidget *m_commentContainer = nullptr;
    QWidget *m_doneContainer = nullptr;
    // Moves into whichever container is shown, so one button serves both forms.
    QPushButton *m_exitButton = nullptr;
};
