// PLACEHOLDER: stand-in until the real class lands
#include "ZMVMainWindow.h"

ZMVMainWindow *ZMVMainWindow::instance() { return nullptr; }
int ZMVMainWindow::viewMode() const { return 0; }
QMap<QString, QPair<QWidget *, int>> &ZMVMainWindow::pages()
{
    static QMap<QString, QPair<QWidget *, int>> map;
    return map;
}
void ZMVMainWindow::onFullScreenClicked() {}
void ZMVMainWindow::toggleViewMode(uint) {}
