#pragma once

typedef struct _XDisplay Display;

// The program's own connection to the X server, for the few requests Qt has
// no interface for (stacking order, compositor selection).
class ZMVX11
{
public:
    // Null unless the program runs on X11.
    static Display *display();
};
