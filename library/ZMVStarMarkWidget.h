// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QWidget>

class ZMVStarMarkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZMVStarMarkWidget(QWidget *parent = nullptr);
    void setMark(int mark);
    int mark() const { return m_mark; }

private:
    int m_mark = 1;
};
