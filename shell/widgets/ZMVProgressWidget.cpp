/*
 * Shows one percentage as a coloured bar and as text; each setValue call rebuilds both style
 * sheets.
 */
#include "ZMVProgressWidget.h"
#include "ui_ZMVProgressWidget.h"

ZMVProgressWidget::ZMVProgressWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ZMVProgressWidget)
{
    ui->setupUi(this);
}

ZMVProgressWidget::~ZMVProgressWidget()
{
    delete ui;
}

void ZMVProgressWidget::setValue(unsigned percent)
{
    // Pink while watching, green once the video was watched to the end.
    const QString color = percent < 100 ? QStringLiteral("#cd457f") : QStringLiteral("#97bf0d");
    ui->progressBar->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; background-color: #181a21; }\n"
                           "QProgressBar::chunk { background-color: %1; }").arg(color));
    ui->text->setStyleSheet(QStringLiteral("color:%1; background-color:transparent;").arg(color));
    // Only the bar is capped: 120 fills it like 100, while the label still says 120. Both turn
    // green from 100 on.
    ui->progressBar->setValue(int(qMin(percent, 100u)));
    ui->text->setText(tr("lu à %0%").replace(QStringLiteral("%0"), QString::number(percent)));
}
