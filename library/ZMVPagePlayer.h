// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QWidget>

class ZMVPagePlayer : public QWidget
{
    Q_OBJECT
public:
    bool isPlayable() const;
public slots:
    void onPlayClicked();
};
