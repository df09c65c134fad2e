/*
 * Signs a user in, online or from the local `users` table, and creates accounts. signIn() checks
 * the form, opens the database, remembers the form, sets the proxy and sends one request; the
 * reply handlers then record the user and start a session, fall back to the local data, or report
 * a failure. Both ways meet in startSession(), which loads the library in the background and ends
 * in finishSignIn(). `m_request` and `m_loading` mark an attempt under way, while `m_form` and
 * `m_account` hold what was typed until the reply comes. The outcome is told by signals.
 */
#include "ZMVSignInService.h"

#include <QDir>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QSqlQuery>
#include <QSysInfo>

#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVRememberedSignIn.h"
#include "ZMVScopedTransaction.h"
#include "ZMVScrambler.h"
#include "ZMVSecrets.h"
#include "ZMVUserConfiguration.h"

namespace {
// Sent as the `version` parameter of the sign-in address.
const char *const kClientVersion = "2.0.9.1";

// Takes the settings by value, so the caller's copy stays as typed.
ZMVProxySettings trimmedProxy(ZMVProxySettings proxy)
{
    proxy.server = proxy.server.trimmed();
    proxy.user = proxy.user.trimmed();
    proxy.password = proxy.password.trimmed();
    return proxy;
}
}

// signIn() works on this copy alone, so a field holding only spaces counts as empty. The password
// loses its outer spaces too: " abc " is sent, stored and later compared offline as "abc".
ZMVSignInForm ZMVSignInForm::trimmed() const
{
    ZMVSignInForm form = *this;
    form.identifier = identifier.trimmed();
    form.password = password.trimmed();
    form.proxy = trimmedProxy(proxy);
    return form;
}

// The trimmed pseudo and password are also what accountCreated() hands back after a successful
// creation.
ZMVAccountForm ZMVAccountForm::trimmed() const
{
    ZMVAccountForm account = *this;
    account.email = email.trimmed();
    account.password = password.trimmed();
    account.pseudo = pseudo.trimmed();
    return account;
}

ZMVSignInService::ZMVSignInService(QObject *parent)
    : QObject(parent)
{
}

ZMVSignInService::~ZMVSignInService()
{
    // The request is created without a parent, so nothing else here would delete it if the service
    // goes away while waiting for a reply.
    releaseRequest();
}

bool ZMVSignInService::isBusy() const
{
    // An attempt has two phases: waiting for the reply (`m_request` set), then loading the library
    // (`m_loading` set). An offline sign-in that follows a network error passes through both.
    return m_request || m_loading;
}

// ---------------------------------------------------------------- database

ZMVSignInMessage ZMVSignInService::openStoreDatabase()
{
    // An empty message, whose kind ensureDatabase() reads as 0, stands for success. Otherwise the
    // kind is 1 and the text depends on the cause, so that the user learns what to put right
    // before the next try.
    ZMVDatabaseFailure failure;
    if (::openDatabase(&failure))
        return {};
    const QString at = QDir::toNativeSeparators(failure.path);
    switch (failure.cause) {
    case ZMVDatabaseFailure::NoSpace:
        return { 1, tr("Espace disque insuffisant."),
                 tr("Le disque du dossier %1 est plein : libérez de la place, puis reconnectez-vous.").arg(at) };
    case ZMVDatabaseFailure::NoPermission:
        return { 1, tr("Accès refusé à vos données."),
                 tr("Le PlayerMivo n'a pas le droit d'écrire dans %1 : rendez-le accessible en écriture, "
                    "puis reconnectez-vous.")
                         .arg(at) };
    case ZMVDatabaseFailure::NotAFile:
        return { 1, tr("La base de données ne peut pas être ouverte."),
                 tr("%1 n'est pas un fichier : déplacez-le ou renommez-le, puis reconnectez-vous.").arg(at) };
    case ZMVDatabaseFailure::Damaged:
        return { 1, tr("Base de donnée corrompue."), tr("Veuilez réinstaller l'application.") };
    case ZMVDatabaseFailure::None:
    // Listed without a text of their own: both leave the switch for the general message below,
    // which names databasePath() rather than the path in the failure.
    case ZMVDatabaseFailure::Unknown:
        break;
    }
    return { 1, tr("La base de données ne peut pas être ouverte."),
             tr("Le fichier %1 est inaccessible pour l'instant : reconnectez-vous plus tard.")
                     .arg(QDir::toNativeSeparators(databasePath())) };
}

// Gives true only when the sign-in may go on. After a false, fail() has already been emitted, so
// callers simply return.
bool ZMVSignInService::ensureDatabase()
{
    if (isDatabaseOpen())
        return true;
    // The cause told at the last try may be gone: try again.
    ZMVSignInMessage message = openStoreDatabase();
    if (message.kind == 0)
        message = takeStartNotice(); // a database rebuilt just now: the user hears of it first
    // A notice stops this attempt although the database is now open. The next attempt returns at
    // the isDatabaseOpen() test above and goes through.
    if (message.kind == 0)
        return true;
    fail(message.kind, message.title, message.description);
    return false;
}

ZMVSignInMessage ZMVSignInService::takeStartNotice()
{
    // One notice per call, the rebuilt library first. When that one is returned, the key file is
    // not asked about, so its once-per-process notice is not used up and can still be given by a
    // later call.
    const QString aside = takeSetAsideDatabase();
    if (!aside.isEmpty())
        return { 7, tr("Votre bibliothèque locale a été reconstruite."),
                 tr("L'ancienne base, illisible, est conservée dans %1. Vos cours reviendront "
                    "à la prochaine synchronisation.").arg(QDir::toNativeSeparators(aside)) };
    if (takeSecretsUnavailableNotice())
        return { 7, tr("Les mots de passe mémorisés sont indisponibles."),
                 tr("Le fichier de clé %1 est inutilisable : saisissez votre mot de passe.")
                     .arg(secretKeyFilePath()) };
    return {};
}

ZMVRememberedForm ZMVSignInService::remembered() const
{
    ZMVRememberedForm remembered;
    const std::optional<ZMVRememberedSignIn::Kept> kept = ZMVRememberedSignIn::kept();
    // With nothing kept, the form stays at its defaults. Further down, a failed query or an
    // unknown user still returns the login and password already filled in, just without a proxy.
    if (!kept)
        return remembered;
    remembered.rememberMe = true;
    remembered.identifier = kept->login;
    // Empty when the stored value cannot be opened, for example because the key file is missing;
    // the login is still filled in.
    remembered.password = unprotectSecret(kept->protectedPassword);

    // Logins and e-mails compare without regard to case, beyond ASCII too:
    // the comparison is made here rather than by SQLite's lower().
    const QString wanted = remembered.identifier.toLower();
    // Stays invalid unless a user matches, which is how the code after the block knows whether
    // there is a proxy to look up.
    QVariant configurationId;
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery users = databaseQuery();
        users.prepare(QStringLiteral("SELECT `login`, `email`, `id_configuration` FROM `users` ORDER BY rowid"));
        if (!execChecked(users, "finding the remembered user"))
            return remembered;
        while (users.next()) {
            // The login typed may be a pseudo or an e-mail, so either column may match. When
            // several rows do, the one with the lowest rowid wins.
            if (users.value(0).toString().toLower() == wanted || users.value(1).toString().toLower() == wanted) {
                configurationId = users.value(2);
                break;
            }
        }
    }
    if (configurationId.isValid()) {
        if (const auto proxy = ZMVUserConfiguration::proxyOfRow(configurationId)) {
            remembered.hasProxy = true;
            remembered.proxy = *proxy;
        }
    }
    return remembered;
}

void ZMVSignInService::remember(const ZMVSignInForm &form)
{
    // An unprotected password gives a null variant here, and keep() then leaves the stored one in
    // place. Without the tick, whatever was kept before is erased, even another user's sign-in.
    if (form.rememberMe)
        ZMVRememberedSignIn::keep(form.identifier, protectForStorage(form.password));
    else
        ZMVRememberedSignIn::forget();
}

// The user's rows after an online sign-in: a known user gets the new
// password, session and proxy values; a new one gets a configuration row
// (with a video folder of its own) and a user row, both or neither.
void ZMVSignInService::recordUser(const QString &userId, const QString &pseudo, const QString &email,
                                  const QString &session)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery known = databaseQuery();
    known.prepare(QStringLiteral("SELECT id_configuration FROM `users` WHERE `id_zel_user` = :id"));
    known.bindValue(QStringLiteral(":id"), userId);
    int rows = 0;
    QVariant configurationId;
    if (!execChecked(known, "finding the signed-in user"))
        return;
    while (known.next()) {
        ++rows;
        configurationId = known.value(0);
    }

    if (rows == 1) {
        // Declared after the lock, so it is destroyed first: a rollback still happens under
        // databaseMutex(). The same holds for the insertion below.
        ZMVScopedTransaction transaction(threadDatabase(), "updating the signed-in user");
        QSqlQuery update = databaseQuery();
        // A null password, given when the key file cannot be used, keeps the stored one instead of
        // wiping it. The session has no such guard and is replaced each time.
        update.prepare(QStringLiteral("UPDATE `users` SET `password` = COALESCE(:password, `password`), "
                                      "`session` = :session WHERE `id_zel_user` = :id"));
        update.bindValue(QStringLiteral(":password"), protectForStorage(m_form.password));
        update.bindValue(QStringLiteral(":session"), session);
        update.bindValue(QStringLiteral(":id"), userId);
        // Committed only when both the user row and the proxy were written; otherwise the
        // destructor undoes the first update.
        if (execChecked(update, "updating the signed-in user")
            && ZMVUserConfiguration::setProxyOfRow(configurationId, m_form.proxy))
            transaction.commit();
        return;
    }

    // A user whose database was rebuilt keeps the video folder they had
    // chosen, so that the files there are found again. Otherwise the pseudo,
    // which comes from the web service, names a folder only once the file
    // system accepts it as one plain name.
    QString folder = salvagedVideoFolder(userId);
    // A salvaged folder is taken as it is. Only the default one, made from the lower-case pseudo,
    // is created here; mkpath() also makes missing parents and accepts a folder that already
    // exists.
    if (folder.isEmpty()) {
        folder = QDir::toNativeSeparators(defaultVideoFolder() + QLatin1Char('/')
                                          + sanitizeFileName(pseudo.toLower()));
        QDir().mkpath(folder);
    }

    ZMVScopedTransaction transaction(threadDatabase(), "adding the signed-in user");
    const QVariant configuration = ZMVUserConfiguration::createRow(m_form.proxy, folder);
    // Leaving without commit() rolls back, so no configuration row remains without its user.
    if (!configuration.isValid())
        return;
    QSqlQuery user = databaseQuery();
    user.prepare(QStringLiteral(
        "INSERT INTO `users` (`login`, `password`, `email`, `id_zel_user`, `id_configuration`, `session`) "
        "VALUES (:login, :password, :email, :id, :configuration, :session)"));
    user.bindValue(QStringLiteral(":login"), pseudo);
    // A new row has no earlier password to keep, so a null variant is simply turned into a string
    // without text. Such a user cannot sign in offline, since findKnownUser() passes over
    // passwords that read as empty.
    user.bindValue(QStringLiteral(":password"), protectForStorage(m_form.password).toString());
    user.bindValue(QStringLiteral(":email"), email);
    user.bindValue(QStringLiteral(":id"), userId);
    user.bindValue(QStringLiteral(":configuration"), configuration);
    user.bindValue(QStringLiteral(":session"), session);
    if (execChecked(user, "adding the signed-in user"))
        transaction.commit();
}

// ---------------------------------------------------------------- requests

void ZMVSignInService::appendSystemConfig(QString &address)
{
    // The platform's name and version, e.g. "debian12".
    QString word = QSysInfo::productType() + QSysInfo::productVersion();
    word.remove(QLatin1Char(' '));
    // Begins with "&", so the address must already have its query part, as the one built in
    // signIn() does.
    address += QStringLiteral("&system=") + ZMVHTTPRequest::encodeQueryValue(word);
}

bool ZMVSignInService::isEmailProhibited(const QString &email)
{
    const int at = email.indexOf(QLatin1Char('@'));
    if (at < 0)
        return true;
    const QString domain = email.mid(at + 1);
    for (const QString &refused : refusedEmailDomains()) {
        if (!refused.isEmpty() && domain == refused)
            return true;
    }
    return false;
}

void ZMVSignInService::applyProxy(const ZMVProxySettings &settings)
{
    // This is Qt's application-wide proxy: it also serves other network objects that have no proxy
    // of their own, and it stays set after the attempt ends.
    QNetworkProxy::setApplicationProxy(settings.networkProxy());
}

void ZMVSignInService::fail(int kind, const QString &title, const QString &description)
{
    emit failed(kind, title, description);
}

void ZMVSignInService::releaseRequest()
{
    // Called from within the request's own signals, so the object must not be deleted on the spot;
    // deleteLater() waits for the event loop. Disconnecting first keeps any further signal from
    // reaching this attempt or the next one.
    if (m_request) {
        m_request->disconnect(this);
        m_request->deleteLater();
    }
    // Makes isBusy() false again. The reply handlers release before they report, so whoever
    // receives the failure can start a new attempt at once.
    m_request = nullptr;
}

// True means that an attempt is under way, not that the user is signed in: signedIn() or failed()
// tells that later. A call made while busy or already signed in returns false without any signal.
bool ZMVSignInService::signIn(const ZMVSignInForm &typed)
{
    if (isBusy() || m_signedIn)
        return false;
    const ZMVSignInForm form = typed.trimmed();
    if (form.password.isEmpty() || form.identifier.isEmpty()) {
        fail(5, tr("Un identifiant de connexion est manquant."), tr("Veuillez renseigner tous les champs."));
        return false;
    }
    if (!ensureDatabase())
        return false;
    // Set only once the checks have passed. The reply handlers, recordUser() and findKnownUser()
    // all read the form from here rather than from a parameter.
    m_form = form;
    // Done before the service has answered, so the form is remembered whatever the reply. The user
    // id is not known yet; finishSignIn() adds it.
    remember(form);
    applyProxy(form.proxy);

    QString address = ZMVHTTPRequest::serviceAddress(QStringLiteral("playerAuthenticate"))
            + QStringLiteral("&version=") + QLatin1String(kClientVersion);
    appendSystemConfig(address);
    // Tested before the request exists and before the credentials are handed over, so nothing
    // leaves the machine. The result may still be true, when refusedConnection() goes on offline.
    if (ZMVHTTPRequest::isRefusedAddress(address))
        return refusedConnection(tr("L'adresse du service n'est pas sécurisée : rien n'a été envoyé."));

    m_request = new ZMVHTTPRequest;
    // Credentials belong to the request class, not to this object, and have to be in place before
    // get() starts.
    ZMVHTTPRequest::setPassword(form.password);
    ZMVHTTPRequest::setLogin(form.identifier);
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVSignInService::onSuccessRequest);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVSignInService::onErrorRequest);
    m_request->get(address);
    return true;
}

bool ZMVSignInService::createAccount(const ZMVAccountForm &typed)
{
    if (isBusy() || m_signedIn)
        return false;
    const ZMVAccountForm account = typed.trimmed();
    if (account.password.isEmpty() || account.pseudo.isEmpty() || account.email.isEmpty()) {
        fail(5, tr("Certaines informations sont manquantes."), tr("Veuillez renseigner tous les champs."));
        return false;
    }
    // Checked before the database is opened, so a refused address costs neither a file access nor
    // a request.
    if (isEmailProhibited(account.email)) {
        fail(5, tr("Certaines informations sont erronées."), tr("Adresse email non autorisée."));
        return false;
    }
    if (!ensureDatabase())
        return false;
    // The new password is in the form: it goes where a sign-in's would.
    const QString address = ZMVHTTPRequest::serviceAddress(QStringLiteral("playerRegister")) + QStringLiteral("&lang=")
            + interfaceLocale();
    if (ZMVHTTPRequest::isRefusedAddress(address)) {
        fail(8, tr("Une erreur est survenue lors de la création."),
             tr("L'adresse du service n'est pas sécurisée : rien n'a été envoyé."));
        return false;
    }
    // Kept because accountCreated() reports the pseudo and password typed here, not values from
    // the reply.
    m_account = account;
    applyProxy(account.proxy);

    m_request = new ZMVHTTPRequest;
    // signIn() sets the credentials on the class, so those of an earlier attempt are cleared
    // before this request goes out.
    ZMVHTTPRequest::clearCredentials();
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVSignInService::onSuccessRequestCreation);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVSignInService::onErrorRequestCreation);
    QVariantMap fields;
    fields.insert(QStringLiteral("email"), account.email);
    fields.insert(QStringLiteral("pseudo"), account.pseudo);
    fields.insert(QStringLiteral("password"), account.password);
    m_request->post(address, fields);
    return true;
}

bool ZMVSignInService::refusedConnection(const QString &reason)
{
    // A user known here may go on offline, once told under the identifier
    // typed that the service was not reached safely.
    const QString identifier = m_form.identifier.toLower();
    // Takes two attempts. With "Ana" typed, the first finds "ana" absent from the set, adds it if
    // login and password match a local user, and fails with the hint. The second finds it and
    // signs in offline. If the password typed then no longer matches, signInOffline() gives false
    // and the failure is told again, without the hint.
    if (m_toldUnsafe.contains(identifier) && signInOffline())
        return true;
    QString description = reason;
    if (findKnownUser()) {
        m_toldUnsafe.insert(identifier);
        description += QLatin1Char(' ') + tr("Cliquez de nouveau sur VALIDER pour continuer hors-ligne.");
    }
    fail(8, tr("Nous ne parvenons pas à vous identifier."), description);
    return false;
}

// ---------------------------------------------------------------- sign-in replies

void ZMVSignInService::onSuccessRequest(QString response)
{
    releaseRequest();
    signInOnline(response);
}

void ZMVSignInService::signInOnline(const QString &body)
{
    ZMVJsonParser parser;
    parser.parse(body);
    const QStringList required[] = {
        { QStringLiteral("status") },
        { QStringLiteral("User_model"), QStringLiteral("id") },
        { QStringLiteral("User_model"), QStringLiteral("pseudo") },
        { QStringLiteral("User_model"), QStringLiteral("email") },
        { QStringLiteral("session") },
    };
    // All paths must be there before a value is read or a row written. `credits` is not among
    // them, so a reply without it still signs in.
    for (const QStringList &path : required) {
        if (!parser.containsPath(path)) {
            fail(2, tr("Un erreur est survenue."), tr("Réessayez de vous connecter plus tard."));
            return;
        }
    }
    // A complete reply with another status is reported with kind 0 and no text.
    if (parser.valueAt({ QStringLiteral("status") }).toString() != QLatin1String("OK")) {
        fail(0, QString(), QString());
        return;
    }

    const QString session = parser.valueAt({ QStringLiteral("session") }).toString();
    // The scrambled id is the one used from here on, in `users`, in the session and as the last
    // user. For id "7", code unit 55 gives 55 / 16 = 3 and 55 % 16 = 7, so letters 21 + 3 and 16 +
    // 7 of the alphabet: "pT".
    const QString userId = scrambleText(parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("id") }).toString());
    const QString pseudo = parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("pseudo") }).toString();
    const QString email = parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("email") }).toString();
    const QString credits = parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("credits") }).toString();

    // Gives no result: when the rows cannot be written, the session starts all the same with the
    // values of the reply.
    recordUser(userId, pseudo, email, session);
    m_online = true;
    startSession(userId, pseudo, session, credits);
}

void ZMVSignInService::onErrorRequest(QNetworkReply::NetworkError error, QString errorText)
{
    Q_UNUSED(errorText);
    // Read before releaseRequest(), which clears the pointer. The tests below go from the most
    // specific answer to the plainest network failure, and only the last two can lead to an
    // offline session.
    const int status = m_request ? m_request->statusCode() : 0;
    releaseRequest();

    // The service refused these credentials: never try them locally.
    if (error == QNetworkReply::AuthenticationRequiredError || status == 401) {
        fail(3, tr("Nous ne parvenons pas à vous identifier."), tr("Vos identifiants sont-ils corrects ?"));
        return;
    }
    if (status == 503) {
        fail(3, tr("Nous ne parvenons pas à vous identifier."), tr("Cette langue n'est pas encore disponible."));
        return;
    }
    // Unlike a plain network failure, this does not go offline straight away: the user has to be
    // told once first.
    if (error == QNetworkReply::SslHandshakeFailedError) {
        refusedConnection(tr("Le certificat du service n'a pas pu être vérifié : rien n'a été envoyé."));
        return;
    }
    if (signInOffline())
        return;
    fail(4, tr("Nous ne parvenons pas à vous identifier."), tr("Votre accès internet est-il fonctionnel ?"));
}

std::optional<ZMVSignInService::KnownUser> ZMVSignInService::findKnownUser() const
{
    const QString identifier = m_form.identifier.toLower();
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("SELECT `login`, `email`, `password`, `id_zel_user`, `session`, `credits` "
                                 "FROM `users` ORDER BY rowid"));
    if (!execChecked(query, "finding a user known here"))
        return std::nullopt;
    while (query.next()) {
        // Either column may match, and the lower-casing is done by Qt so that accented letters
        // compare too.
        if (query.value(0).toString().toLower() != identifier && query.value(1).toString().toLower() != identifier)
            continue;
        const QString stored = unprotectSecret(query.value(2).toString());
        // Goes on to the next row instead of giving up, since one user's login may equal another's
        // e-mail. A password that cannot be opened reads as empty and is never taken as a match.
        if (stored.isEmpty() || stored != m_form.password)
            continue;
        KnownUser user;
        user.login = query.value(0).toString();
        user.userId = query.value(3).toString();
        user.session = query.value(4).toString();
        user.credits = query.value(5).toString();
        return user;
    }
    return std::nullopt;
}

bool ZMVSignInService::signInOffline()
{
    const std::optional<KnownUser> user = findKnownUser();
    if (!user)
        return false;
    // The stored login takes the place of the pseudo, and session and credits are the last ones
    // saved, as no reply brings new ones.
    startSession(user->userId, user->login, user->session, user->credits);
    return true;
}

void ZMVSignInService::startSession(const QString &userId, const QString &login, const QString &session,
                                    const QString &credits)
{
    // Both are set before the loading starts: `m_signedIn` bars further attempts for good in this
    // code, while `m_loading` lasts until finishSignIn().
    m_signedIn = true;
    m_loading = true;
    // The library is read off the GUI thread; the attempt lasts until it is there.
    ZMVPurchaseVideoManager::setUserInBackground(userId, this, [this, userId, login]() {
        // The id and login are captured by copy, because the references passed to startSession()
        // may be gone by the time the library is loaded.
        finishSignIn(userId, login);
    });
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setSession(session);
    manager->setPseudo(login);
    manager->setCredits(credits);
}

void ZMVSignInService::finishSignIn(const QString &userId, const QString &login)
{
    m_loading = false;
    // Lower-cased and sanitized in the same way as the default folder name in recordUser(), so
    // both give the same name for the same pseudo.
    setSignedInLogin(sanitizeFileName(login.toLower()));
    // mkdir() makes only the last folder of the path and does nothing useful when its parent is
    // missing; an existing folder is left alone.
    QDir().mkdir(videoFolder());
    // Second half of what remember() began: keep() emptied the last user's id, and without this
    // step isRemembered() would not recognise the user.
    if (m_form.rememberMe)
        ZMVRememberedSignIn::setLastUser(userId);
    emit signedIn(m_online);
}

// ---------------------------------------------------------------- account creation replies

void ZMVSignInService::onSuccessRequestCreation(QString response)
{
    Q_UNUSED(response);
    // A created account does not come this way: status 201 is handled in onErrorRequestCreation(),
    // so this signal is reported as a failure without text.
    releaseRequest();
    // Only a 201 creates an account.
    fail(0, QString(), QString());
}

void ZMVSignInService::onErrorRequestCreation(QNetworkReply::NetworkError error, QString errorText)
{
    Q_UNUSED(errorText);
    const int status = m_request ? m_request->statusCode() : 0;
    // Status and body must both be taken before the request is released.
    const QString body = m_request ? m_request->response() : QString();
    releaseRequest();

    if (status == 400) {
        ZMVJsonParser parser;
        parser.parse(body);
        const QVariantList errors = parser.valueAt({ QStringLiteral("errors") }).toList();
        // The service may explain a 400 in an `errors` list. Only its first entry is shown, with a
        // full stop added: "Pseudo déjà pris" becomes "Pseudo déjà pris.". Without a usable entry
        // the general text is given, under kind 2 instead of 6.
        if (errors.isEmpty() || errors.first().toString().isEmpty())
            fail(2, tr("Une erreur est survenue lors de la création."), tr("Réessayez de vous connecter plus tard."));
        else
            fail(6, tr("Une erreur est survenue lors de la création."), errors.first().toString() + QLatin1Char('.'));
        return;
    }
    // The success case, although it arrives by the error signal. It has to be tested before the
    // network error, or a created account would end in the failure at the bottom.
    if (status == 201) {
        emit accountCreated(m_account.pseudo, m_account.password);
        return;
    }
    if (error == QNetworkReply::SslHandshakeFailedError) {
        fail(8, tr("Une erreur est survenue lors de la création."),
             tr("Le certificat du service n'a pas pu être vérifié : rien n'a été envoyé."));
        return;
    }
    fail(4, tr("Une erreur est survenue lors de la création."), tr("Votre accès internet est-il fonctionnel ?"));
}
