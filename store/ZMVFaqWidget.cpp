/*
 * Keeps a question button and its answer in one foldable block; the answer's hidden flag is the
 * only record of the state.
 */
#include "ZMVFaqWidget.h"
#include "ui_ZMVFaqWidget.h"

#include <QIcon>

ZMVFaqWidget::ZMVFaqWidget(QWidget *parent, Qt::WindowFlags f) : QWidget(parent, f), ui(new Ui::ZMVFaqWidget)
{
    ui->setupUi(this);
    // Folded first, then unfolded once: a new question shows its answer.
    ui->answer->hide();
    onClickQuestion();
    connect(ui->question, &QPushButton::clicked, this, &ZMVFaqWidget::onClickQuestion);
}

ZMVFaqWidget::~ZMVFaqWidget()
{
    delete ui;
}

void ZMVFaqWidget::setQuestion(const QString &question)
{
    // Kept apart because the button's text differs: "R&D" is stored as it is but set as " R&&D".
    m_question = question;
    // "&" would make a shortcut letter of the next character on a button.
    QString text = QStringLiteral(" ") + question;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    ui->question->setText(text);
}

void ZMVFaqWidget::setAnswer(const QString &answer)
{
    ui->answer->setText(answer);
}

QString ZMVFaqWidget::question() const
{
    return m_question;
}

QString ZMVFaqWidget::answer() const
{
    return ui->answer->text();
}

bool ZMVFaqWidget::isOpen() const
{
    return !ui->answer->isHidden();
}

void ZMVFaqWidget::onClickQuestion()
{
    // isHidden tells whether the answer itself was hidden, even while the parent is not shown yet,
    // so the constructor's call already unfolds it.
    const bool open = ui->answer->isHidden();
    ui->answer->setVisible(open);
    adjustSize();
    ui->question->setIcon(QIcon(open ? QStringLiteral(":/ZMVMainWindow/Resources/arrow_grey_down.png")
                                     : QStringLiteral(":/ZMVMainWindow/Resources/arrow_grey_right.png")));
}
