#pragma once
#include <QString>

class QFileDialog;
class QWidget;

// The toolkit's file and folder dialogs as the program opens them. The
// dialog is a child of the window that opens it, so the style sheets of that
// window and its parents reach the dialog's own widgets (a "QLabel { color:
// white; }" of a dark popup turns the dialog's labels white on its light
// grey). The chooser gives the dialog a look of its own, which comes before
// every inherited rule, and a file list whose dates follow the interface
// language. GUI thread only.
class ZMVFileChooser
{
public:
    // An existing folder, starting in `start`; empty when cancelled.
    static QString existingFolder(QWidget *parent, const QString &title, const QString &start);
    // An existing file matching `filter`, starting in `start`; empty when cancelled.
    static QString openFile(QWidget *parent, const QString &title, const QString &start, const QString &filter);

private:
    // The program's own dialog with the legible look and the interface
    // language's file list.
    static void prepare(QFileDialog *dialog);
    // Shows the dialog and releases it; the chosen path, empty when cancelled.
    static QString run(QFileDialog *dialog);
};
