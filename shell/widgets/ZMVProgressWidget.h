#pragma once
#include <QWidget>

namespace Ui { class ZMVProgressWidget; }

// Thin watched-percentage bar with its label ("lu à 42%").
class ZMVProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZMVProgressWidget(QWidget *parent = nullptr);
    ~ZMVProgressWidget() override;

    void setValue(unsigned percent);

private:
    Ui::ZMVProgressWidget *ui;
};
