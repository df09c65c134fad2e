#pragma once

class QWidget;

// Position of a shown top-level window of this program in the X server's
// stacking order (bottom first), once the server has every request so far;
// -1 when the server does not list it among the root's children.
int stackingIndex(QWidget *window);
