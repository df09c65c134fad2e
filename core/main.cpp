// Placeholder entry point: replaced by the foundation work.
#include <QApplication>
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}
