#pragma once
#include <QWidget>

// Read-only row of five small stars showing a course's mark.
class ZMVStarMarkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZMVStarMarkWidget(QWidget *parent = nullptr);

    void setMark(int mark);
    int mark() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_mark = 1;
    int m_maximum = 5;
    int m_minimum = 1;
};
