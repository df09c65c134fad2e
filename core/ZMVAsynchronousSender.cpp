// PLACEHOLDER: stand-in until the real class lands
#include "ZMVAsynchronousSender.h"

void ZMVAsynchronousSender::create() {}
void ZMVAsynchronousSender::flush() {}
