// PLACEHOLDER: stand-in until the real class lands
#include "ZMVPagePlayer.h"

bool ZMVPagePlayer::isPlayable() const { return false; }
void ZMVPagePlayer::onPlayClicked() {}
