// Precompiled header of the program library: the toolkit classes nearly every file uses.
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
#include <QWidget>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QSqlQuery>
#include <QNetworkReply>
#endif
