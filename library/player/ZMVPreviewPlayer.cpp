// PLACEHOLDER: stand-in until the real class lands
#include "ZMVPreviewPlayer.h"

ZMVPreviewPlayer::ZMVPreviewPlayer(QWidget *parent)
    : ZMVDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    Q_UNUSED(parent);
}

void ZMVPreviewPlayer::playUrl(QString url, int width, int height)
{
    Q_UNUSED(url);
    Q_UNUSED(width);
    Q_UNUSED(height);
}
