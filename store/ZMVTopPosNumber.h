#pragma once
#include <QPushButton>

// The position of a top-of-the-month row, drawn left of its thumbnail.
class ZMVTopPosNumber : public QPushButton
{
public:
    ZMVTopPosNumber(int index, QWidget *parent = nullptr);
};
