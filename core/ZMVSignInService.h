#pragma once
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

#include "ZMVUserConfiguration.h"

class ZMVHTTPRequest;

// The proxy group of the sign-in form: the values the user's configuration
// row keeps.
using ZMVProxySettings = ZMVUserConfiguration::Proxy;

// One sign-in attempt as the user typed it.
struct ZMVSignInForm
{
    QString identifier;   // pseudo or e-mail
    QString password;
    bool rememberMe = false;
    ZMVProxySettings proxy;

    // The same values without the blanks around the texts.
    ZMVSignInForm trimmed() const;
};

// One account creation as the user typed it.
struct ZMVAccountForm
{
    QString email;
    QString password;
    QString pseudo;
    ZMVProxySettings proxy;

    ZMVAccountForm trimmed() const;
};

// What the local database remembers for the next sign-in form.
struct ZMVRememberedForm
{
    bool rememberMe = false;
    QString identifier;
    QString password;
    // The proxy values of the remembered user, when that user signed in here.
    bool hasProxy = false;
    ZMVProxySettings proxy;
};

// A message for the sign-in form: its kind and the two lines of the error
// panel. Kind 0 (and empty texts) means nothing to show.
struct ZMVSignInMessage
{
    int kind = 0;
    QString title;
    QString description;
};

// Signs a user in with the web service, or offline against the users already
// known in the local database when the service cannot be reached; creates
// store accounts; keeps the users, their proxy values and the remembered
// credentials in the database of the selected store language; hands the
// signed-in user to the purchase manager.
//
// GUI thread only. One attempt at a time: signIn() and createAccount() refuse
// while a request runs or once a user signed in. Their outcome arrives from
// the event loop: signedIn(), failed() or accountCreated(). An attempt refused
// before any request (an incomplete form, kind 5; a database that cannot be
// opened, kind 1; an address that is not secure, kind 8) is reported at once
// through failed(). A refused certificate is kind 8 as well.
class ZMVSignInService : public QObject
{
    Q_OBJECT
public:
    explicit ZMVSignInService(QObject *parent = nullptr);
    ~ZMVSignInService() override;

    // Opens the selected store language's database. Kind 1 when it cannot be
    // opened, with what stops it (a full disk, no rights, a folder in the
    // database's place, damage); otherwise kind 0. A sign-in or an account
    // creation tries again while the database is not open.
    ZMVSignInMessage openStoreDatabase();
    // Something the user is told once after the database opened (a rebuilt
    // database, an unusable key file), kind 7; kind 0 when nothing. Asked after
    // the remembered values were read: reading them is what finds a bad key.
    ZMVSignInMessage takeStartNotice();

    ZMVRememberedForm remembered() const;
    // Remembers the identifier and password of `form` when its remember-me is
    // set, forgets them otherwise.
    void remember(const ZMVSignInForm &form);

    // Start an attempt; false when none was started (busy, already signed in,
    // or the form was refused, which failed() has reported).
    bool signIn(const ZMVSignInForm &form);
    bool createAccount(const ZMVAccountForm &account);

    bool isBusy() const;
    bool isSignedIn() const { return m_signedIn; }
    bool isOnline() const { return m_online; }

    static bool isEmailProhibited(const QString &email);
    // Sets the proxy of every later request and download of the process.
    static void applyProxy(const ZMVProxySettings &proxy);
    // Appends "&system=" and the platform's name and version.
    static void appendSystemConfig(QString &address);

public slots:
    // Replies of the running request (also reachable from the form's slots).
    void onSuccessRequest(QString response);
    void onErrorRequest(QNetworkReply::NetworkError error, QString errorText);
    void onSuccessRequestCreation(QString response);
    void onErrorRequestCreation(QNetworkReply::NetworkError error, QString errorText);

signals:
    // The user is signed in and the library is loaded: the form may close.
    void signedIn(bool online);
    // The attempt ended without a user; kind 0 ends it without a message.
    void failed(int kind, const QString &title, const QString &description);
    // The store created the account (status 201); nothing is signed in yet.
    void accountCreated(const QString &pseudo, const QString &password);

private:
    // A user of this computer whose password is the one typed.
    struct KnownUser
    {
        QString userId;
        QString login;
        QString session;
        QString credits;
    };

    void fail(int kind, const QString &title, const QString &description);
    bool ensureDatabase();
    void releaseRequest();
    void signInOnline(const QString &body);
    std::optional<KnownUser> findKnownUser() const;
    bool signInOffline();
    // The service could not be reached safely (an insecure address, a
    // certificate that does not verify): nothing was sent. Said first to each
    // identifier; the next attempt of that identifier that meets the same
    // refusal signs the known user in offline.
    bool refusedConnection(const QString &reason);
    void startSession(const QString &userId, const QString &login, const QString &session,
                      const QString &credits);
    void finishSignIn(const QString &userId, const QString &login);
    void recordUser(const QString &userId, const QString &pseudo, const QString &email,
                    const QString &session);


    QPointer<ZMVHTTPRequest> m_request;
    ZMVSignInForm m_form;   // the running or last sign-in attempt
    ZMVAccountForm m_account;   // the running or last account creation
    bool m_signedIn = false;
    bool m_online = false;
    bool m_loading = false;   // signed in, library still loading
    // Identifiers (lower case) that were told the service is not reached
    // safely and offered to go on offline.
    QSet<QString> m_toldUnsafe;
};
