// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QDialog>
#include <QMap>
#include <QPair>

class ZMVMainWindow : public QDialog
{
    Q_OBJECT
public:
    static ZMVMainWindow *instance();
    int viewMode() const;
    QMap<QString, QPair<QWidget *, int>> &pages();
public slots:
    void onFullScreenClicked();
    void toggleViewMode(uint mode);
};
