// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QObject>

class ZMVAsynchronousSender : public QObject
{
    Q_OBJECT
public:
    static void create();
    static void flush();
};
