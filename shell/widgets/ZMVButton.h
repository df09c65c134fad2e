#pragma once
#include <QIcon>
#include <QPushButton>

// Push button with a normal icon and a hover icon.
class ZMVButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZMVButton(QWidget *parent = nullptr);

    void setIcons(const QIcon &normal, const QIcon &hover);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QIcon m_normalIcon;
    QIcon m_hoverIcon;
};
