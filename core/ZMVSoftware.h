#pragma once
#include <QMetaType>
#include <QString>
#include <QVariantMap>

class QSqlQuery;

// A software under which the library groups the courses, with the signed-in
// user's e-mail subscription to its news.
class ZMVSoftware
{
public:
    quint32 id = 0;
    QString name;
    QString thumbnail;
    QString url;
    bool suscribed = false;

    // One element of the reply's "softwares" list.
    void fromMap(const QVariantMap &map);
    // A row of softwareColumns(), in that order; then reads the current user's
    // subscription. The caller holds databaseMutex().
    void fromQuery(const QSqlQuery &query);
    // The same, reading the subscription of the given user.
    void fromQuery(const QSqlQuery &query, const QString &userId);

    bool operator==(const ZMVSoftware &other) const { return id == other.id; }

    static const char *softwareColumns();
};

Q_DECLARE_METATYPE(ZMVSoftware)
