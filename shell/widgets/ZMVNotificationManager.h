// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QObject>

class ZMVNotificationManager : public QObject
{
    Q_OBJECT
public:
    static ZMVNotificationManager *instance() { static ZMVNotificationManager manager; return &manager; }
    void loadMask() {}
};
