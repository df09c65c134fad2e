#pragma once
#include <QPoint>

// Where a field of the sign-in form sits inside its window, as the dialog
// lays it out at start (sign-in pane, no error panel): for tests that click
// into the real program's dialog with real input.
QPoint signInFieldCentre(const char *name);
