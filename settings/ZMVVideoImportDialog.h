// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QDialog>

class ZMVVideoImportDialog : public QDialog
{
public:
    explicit ZMVVideoImportDialog(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags())
        : QDialog(parent, f) {}
    static bool alreadyImported() { return true; }
    bool hasDataToImport() const { return false; }
    void fade(bool) {}
};
