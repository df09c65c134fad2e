#pragma once
#include <QWidget>

namespace Ui {
class ZMVFaqWidget;
}

// One question of the help page with its answer, which a click on the
// question folds and unfolds. A new widget starts unfolded.
class ZMVFaqWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZMVFaqWidget(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVFaqWidget() override;

    // Both texts are shown as they are, never as markup.
    void setQuestion(const QString &question);
    void setAnswer(const QString &answer);

    QString question() const;
    QString answer() const;
    bool isOpen() const;

private slots:
    void onClickQuestion();

private:
    Ui::ZMVFaqWidget *ui;
    QString m_question;
};
