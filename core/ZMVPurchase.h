// PLACEHOLDER: stand-in until the real class lands
#pragma once
#include <QList>
#include <QMap>
#include <QString>

struct ZMVVideoFile
{
    quint32 fileId = 0;
    QString title;
    QString ZMVPath;
    bool hidden = false;
};

struct ZMVPurchase
{
    quint32 id = 0;
    QString title;
    QList<quint32> softwareIDs;
    QMap<qint32, ZMVVideoFile> files;
};
