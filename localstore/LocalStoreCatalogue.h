#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// The store's catalogue as read from the seed file: softwares, authors,
// courses with their videos, promotions, the FAQ and the seeded accounts.
// It turns its records into the JSON objects that the web service sends,
// with absolute addresses built from the running service's base addresses.
class LocalStoreCatalogue
{
public:
    struct Video {
        quint32 fileId = 0;
        quint32 id = 0;
        QString clip;
        int chapter = 0;
        QMap<QString, QString> title;   // "fr" / "en"
        QString expiryDate;             // empty: no expiry
    };
    struct Course {
        quint32 id = 0, pack = 0, fid = 0;
        QMap<QString, QString> title, descr;
        QString date;
        quint32 price = 0, nbStars = 0, nbComments = 0, sales = 0;
        int happyPrice = -1;             // -1: no reduction
        qint64 promoSeconds = -1;        // -1: no promotion; else seconds after the service's start
        QList<quint32> softwareIds, authorIds;
        QString thumbnail, preview;
        bool attachment = false;
        QList<Video> videos;
    };
    struct Software { quint32 id = 0; QString name, slug, thumbnail; };
    struct Author { quint32 id = 0; QString pseudo, avatar; QMap<QString, QString> bio; };
    struct Account {
        quint32 id = 0; QString pseudo, email, password; qint64 credits = 0;
        QList<QPair<quint32, QString>> purchases;   // course id, purchase date
        QList<quint32> favourites, subscriptions, fans;
    };
    struct Clip { int seconds; int width; int height; };

    // Base addresses of the running service, e.g. "http://127.0.0.1:4242".
    struct Urls { QString api; QString files; };

    bool load(const QString &path, QString *error);

    const QList<Course> &courses() const { return m_courses; }
    const Course *course(quint32 id) const;
    const Course *courseOfFile(quint32 fileId) const;
    const QList<Software> &softwares() const { return m_softwares; }
    const Software *software(quint32 id) const;
    const QList<Author> &authors() const { return m_authors; }
    const Author *author(quint32 id) const;
    const QList<Account> &accounts() const { return m_accounts; }
    QJsonArray faq(const QString &lang) const { return m_faq.value(lang); }
    QJsonObject versionInfo() const { return m_version; }
    static Clip clip(const QString &name);

    // Promotion end (seconds since 1970) for a service started at startTime; 0 without promotion.
    static qint64 promoEnd(const Course &c, qint64 startTime);
    // Price in credits that a purchase debits now.
    static int effectivePrice(const Course &c, qint64 startTime, qint64 now);
    static bool inPromotion(const Course &c, qint64 startTime, qint64 now);

    QJsonObject courseJson(const Course &c, const QString &lang, const Urls &urls, qint64 startTime,
                           qint64 now) const;
    QJsonObject videoJson(const Course &c, const Video &v, const QString &lang, const Urls &urls) const;
    QJsonObject softwareJson(const Software &s, const QString &lang, const Urls &urls, bool subscribed) const;
    QJsonObject authorJson(const Author &a, const QString &lang, const Urls &urls, bool fan) const;

    static QString siteUrl(const Urls &urls, const QString &lang) { return urls.api + "/" + lang; }
    QString softwareNames(const Course &c) const;

private:
    QList<Course> m_courses;
    QList<Software> m_softwares;
    QList<Author> m_authors;
    QList<Account> m_accounts;
    QMap<QString, QJsonArray> m_faq;
    QJsonObject m_version;
};
