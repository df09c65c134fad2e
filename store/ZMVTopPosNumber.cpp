/*
 * Draws the rank of a row as a fixed-size button, turning an index that counts from 0 into a
 * number that counts from 1.
 */
#include "ZMVTopPosNumber.h"

ZMVTopPosNumber::ZMVTopPosNumber(int index, QWidget *parent) : QPushButton(parent)
{
    setFixedSize(41, 71);
    setIconSize(QSize(41, 70));
    setText(QString::number(index + 1));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(26);
    font.setBold(true);
    setFont(font);
    // Only the first row, shown as 1, gets its own background and blue text; index 1 and up share
    // the other style.
    if (index == 0)
        setStyleSheet(QStringLiteral("background-image: url(:/ZMVMainWindow/Resources/top_month_pos.png);"
                                     "color: #009ee0;text-align: center;padding-left: 5px;"));
    else
        setStyleSheet(QStringLiteral("background-image: url(:/ZMVMainWindow/Resources/top_month_pos_others.png);"
                                     "color: #333343;text-align: center;padding-left: 5px;"));
}
