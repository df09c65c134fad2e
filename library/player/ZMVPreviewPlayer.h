// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include "ZMVDialog.h"

class ZMVPreviewPlayer : public ZMVDialog
{
    Q_OBJECT
public:
    explicit ZMVPreviewPlayer(QWidget *parent = nullptr);
    void playUrl(QString url, int width, int height);
};
