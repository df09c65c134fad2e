// Precompiled header of the core library: the toolkit classes nearly every
// core file uses. No GUI module here: the core library links none.
#pragma once
#ifdef __cplusplus
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QList>
#include <QMap>
#include <QHash>
#include <QDateTime>
#include <QDebug>
#include <QMutex>
#include <QTimer>
#include <QSqlQuery>
#include <QNetworkReply>
#endif
