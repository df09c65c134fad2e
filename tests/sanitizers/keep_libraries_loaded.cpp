// Sanitizer builds only: libraries are never unloaded, so that a leak inside
// a library that the toolkit or the graphics stack loads and unloads on its own
// (the OpenGL driver of the X server connection) is reported under the
// library's name, where the suppression file can name it, instead of as an
// allocation of an unknown module.
extern "C" int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
