// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QDialog>

class ZMVVideoImporter : public QDialog
{
public:
    explicit ZMVVideoImporter(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags())
        : QDialog(parent, f) {}
};
