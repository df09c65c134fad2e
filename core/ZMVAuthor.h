#pragma once
#include <QMetaType>
#include <QString>
#include <QVariantMap>

class QSqlQuery;

// An author of the user's courses.
class ZMVAuthor
{
public:
    quint32 id = 0;
    QString pseudo;
    QString avatar;
    QString bio;
    QString url_avatar;
    QString url_profile;
    bool isFan = false;

    // One element of the reply's "auteurs" list.
    void fromMap(const QVariantMap &map);
    // A row of authorColumns(), in that order.
    void fromQuery(const QSqlQuery &query);

    bool operator==(const ZMVAuthor &other) const { return id == other.id; }

    static const char *authorColumns();
};

Q_DECLARE_METATYPE(ZMVAuthor)
