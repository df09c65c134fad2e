#include "ZMVAuthentificationDialog.h"
#include "ui_ZMVAuthentificationDialog.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QSettings>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>

#include "ZMVCompositor.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "ZMVSecrets.h"
#include "ZMVWindowFader.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
const char *const imagePrefix = ":/ZMVMainWindow/Resources/";
const char *const clientVersion = "2.0.9.1";

std::function<bool()> &capsLockProvider()
{
    static std::function<bool()> provider;
    return provider;
}

bool platformCapsLock()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    return (state.locked_mods & LockMask) != 0;
}

QIcon resourceIcon(const char *file)
{
    return QIcon(QString::fromLatin1(imagePrefix) + QLatin1String(file));
}
}

ZMVAuthentificationDialog::ZMVAuthentificationDialog(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f)
    , ui(new Ui::ZMVAuthentificationDialog)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("PlayerMivo"));
    // Translucent with a compositor; otherwise opaque and cut to the panel.
    QWidget *panel = ui->content;
    ZMVCompositor::prepare(this, [panel] { return ZMVCompositor::panelRegion(panel, 10); },
                           QColor(13, 13, 17), { panel });

    m_loading = new ZMVLoadingFrame(this);
    ui->buttonAuthenticate->setFocus();

    m_fadeTimer = new QTimer(this);
    m_opacity = 0.0;
    setWindowOpacity(0.0);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 6);
    ui->content->setGraphicsEffect(shadow);

    m_signedIn = false;
    m_errorKind = 0;
    m_online = false;
    m_fadeIn = false;
    m_creationMode = false;

    for (const ZMVLanguage *row = languageTable(); !row->qmFile.isEmpty(); ++row)
        ui->comboboxLanguage->addItem(QIcon(QString::fromLatin1(imagePrefix) + row->flagIcon), row->storeLabel);

    int index = 0;
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        index = settings.value(QStringLiteral("lastSelectedLang"), 0).toInt();
    }
    if (index > ui->comboboxLanguage->count() - 1)
        index = ui->comboboxLanguage->count() - 1;
    if (index < 0)
        index = 0;
    {
        const QSignalBlocker blocker(ui->comboboxLanguage);
        ui->comboboxLanguage->setCurrentIndex(index);
    }

    connect(ui->buttonAuthenticate, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onAuthenticateClicked);
    connect(ui->checkboxRememberMe, &QCheckBox::clicked, this, &ZMVAuthentificationDialog::onRememberMeClicked);
    connect(ui->comboboxLanguage, &QComboBox::currentIndexChanged, this, &ZMVAuthentificationDialog::onLanguageChanged);
    connect(ui->buttonQuit, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onClose);
    connect(ui->buttonForgot, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onClickForgot);
    connect(ui->buttonCreate, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onClickCreate);
    connect(ui->buttonProxy, &QPushButton::clicked, this, &ZMVAuthentificationDialog::switchGroupParameters);
    connect(ui->checkboxProxy, &QCheckBox::stateChanged, this, &ZMVAuthentificationDialog::switchEnableProxy);
    connect(ui->checkboxAuthentification, &QCheckBox::stateChanged, this, &ZMVAuthentificationDialog::switchEnableAuthentification);
    connect(m_fadeTimer, &QTimer::timeout, this, &ZMVAuthentificationDialog::onTimerUpdate);
    for (QLineEdit *edit : { ui->editUsername, ui->editPassword, ui->editEmailCreation,
                             ui->editPasswordCreation, ui->editUsernameCreation })
        connect(edit, &QLineEdit::returnPressed, this, &ZMVAuthentificationDialog::onReturnPressed);
    connect(ui->labelConditions, &QLabel::linkActivated, this, &ZMVAuthentificationDialog::onConditionsClicked);

    ui->widgetCreationForm->hide();
    ui->labelConditions->hide();
    // The store language comes from the settings; the box stays hidden.
    ui->comboboxLanguage->hide();

    updateCapsLock();
    changeLanguage(index);
    installEventFilter(this);
}

ZMVAuthentificationDialog::~ZMVAuthentificationDialog()
{
    releaseRequest();
    if (!m_signedIn)
        closeDatabase();
    delete ui;
}

// ---------------------------------------------------------------- platform

void ZMVAuthentificationDialog::setCapsLockProvider(std::function<bool()> provider)
{
    capsLockProvider() = std::move(provider);
}

bool ZMVAuthentificationDialog::isCapsLockOn()
{
    if (capsLockProvider())
        return capsLockProvider()();
    return platformCapsLock();
}

bool ZMVAuthentificationDialog::openInBrowser(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

void ZMVAuthentificationDialog::appendSystemConfig(QString &address) const
{
    // The platform's name and version, e.g. "debian12".
    QString word = QSysInfo::productType() + QSysInfo::productVersion();
    word.remove(QLatin1Char(' '));
    address += QStringLiteral("&system=") + ZMVHTTPRequest::encodeQueryValue(word);
}

// ---------------------------------------------------------------- sign-in and account creation

void ZMVAuthentificationDialog::onReturnPressed()
{
    onAuthenticateClicked();
}

void ZMVAuthentificationDialog::showError(int kind, const QString &text, const QString &desc)
{
    m_errorKind = kind;
    setErrorMessage(text, desc);
}

void ZMVAuthentificationDialog::endAttempt()
{
    disableInterface(false);
    m_loading->stop();
}

void ZMVAuthentificationDialog::releaseRequest()
{
    if (m_request) {
        m_request->disconnect(this);
        m_request->deleteLater();
    }
    m_request = nullptr;
}

void ZMVAuthentificationDialog::onAuthenticateClicked()
{
    // One attempt at a time (Return in a field may also reach the default button).
    if (m_request || m_signedIn)
        return;

    if (!m_creationMode) {
        for (QLineEdit *edit : { ui->editPassword, ui->editUsername, ui->editServerProxy,
                                 ui->editPasswordProxy, ui->editUserProxy })
            edit->setText(edit->text().trimmed());
        setErrorMessage(QString(), QString());

        const QString identifier = ui->editUsername->text();
        const QString password = ui->editPassword->text();
        if (password.isEmpty() || identifier.isEmpty()) {
            showError(5, tr("Un identifiant de connexion est manquant."), tr("Veuillez renseigner tous les champs."));
            return;
        }

        disableInterface(true);
        m_loading->start();
        onRememberMeClicked();
        applyProxy();

        m_request = new ZMVHTTPRequest;
        ZMVHTTPRequest::setPassword(password);
        ZMVHTTPRequest::setLogin(identifier);
        QString address = ZMVHTTPRequest::serviceAddress(QStringLiteral("playerAuthenticate"))
                + QStringLiteral("&version=") + QLatin1String(clientVersion);
        appendSystemConfig(address);
        connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVAuthentificationDialog::onSuccessRequest);
        connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVAuthentificationDialog::onErrorRequest);
        m_request->get(address);
        return;
    }

    for (QLineEdit *edit : { ui->editPasswordCreation, ui->editUsernameCreation, ui->editEmailCreation })
        edit->setText(edit->text().trimmed());
    setErrorMessage(QString(), QString());

    const QString email = ui->editEmailCreation->text();
    const QString password = ui->editPasswordCreation->text();
    const QString pseudo = ui->editUsernameCreation->text();
    if (password.isEmpty() || pseudo.isEmpty() || email.isEmpty()) {
        showError(5, tr("Certaines informations sont manquantes."), tr("Veuillez renseigner tous les champs."));
        return;
    }
    if (isEmailProhibited(email)) {
        showError(5, tr("Certaines informations sont erronées."), tr("Adresse email non autorisée."));
        return;
    }

    disableInterface(true);
    m_loading->start();
    applyProxy();

    m_request = new ZMVHTTPRequest;
    ZMVHTTPRequest::clearCredentials();
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVAuthentificationDialog::onSuccessRequestCreation);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVAuthentificationDialog::onErrorRequestCreation);
    QVariantMap fields;
    fields.insert(QStringLiteral("email"), email);
    fields.insert(QStringLiteral("pseudo"), pseudo);
    fields.insert(QStringLiteral("password"), password);
    m_request->post(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerRegister"))
                        + QStringLiteral("&lang=") + interfaceLocale(),
                    fields);
}

bool ZMVAuthentificationDialog::isEmailProhibited(const QString &email) const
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

void ZMVAuthentificationDialog::applyProxy()
{
    if (!ui->checkboxProxy->isChecked()) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy proxy(ui->comboboxProcotolProxy->currentIndex() == 0 ? QNetworkProxy::HttpProxy
                                                                        : QNetworkProxy::Socks5Proxy);
    proxy.setHostName(ui->editServerProxy->text());
    proxy.setPort(quint16(ui->spinboxPortProxy->value()));
    if (ui->checkboxAuthentification->isChecked()) {
        proxy.setUser(ui->editUserProxy->text());
        proxy.setPassword(ui->editPasswordProxy->text());
    }
    QNetworkProxy::setApplicationProxy(proxy);
}

void ZMVAuthentificationDialog::onSuccessRequest(QString response)
{
    releaseRequest();
    signInOnline(response);
}

void ZMVAuthentificationDialog::signInOnline(const QString &body)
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
    for (const QStringList &path : required) {
        if (!parser.containsPath(path)) {
            showError(2, tr("Un erreur est survenue."), tr("Réessayez de vous connecter plus tard."));
            endAttempt();
            return;
        }
    }
    if (parser.valueAt({ QStringLiteral("status") }).toString() != QLatin1String("OK")) {
        endAttempt();
        return;
    }

    const QString session = parser.valueAt({ QStringLiteral("session") }).toString();
    const QString userId = scrambleText(parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("id") }).toString());
    const QString pseudo = parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("pseudo") }).toString();
    const QString email = parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("email") }).toString();
    const QString credits = parser.valueAt({ QStringLiteral("User_model"), QStringLiteral("credits") }).toString();
    const QString password = ui->editPassword->text();

    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("SELECT rowid, id_configuration FROM `users` WHERE `id_zel_user` = :id"));
        query.bindValue(QStringLiteral(":id"), userId);
        int rows = 0;
        qint64 configurationId = -1;
        if (query.exec()) {
            while (query.next()) {
                ++rows;
                configurationId = query.value(1).toLongLong();
            }
        }

        const QVariant proxyValues[] = {
            ui->editServerProxy->text(),
            ui->spinboxPortProxy->value(),
            ui->editUserProxy->text(),
            protectForStorage(ui->editPasswordProxy->text()),
            ui->checkboxAuthentification->isChecked() ? 1 : 0,
            ui->checkboxProxy->isChecked() ? 1 : 0,
            ui->comboboxProcotolProxy->currentIndex(),
        };
        const char *const proxyNames[] = { ":server", ":port", ":user", ":password", ":auth", ":need", ":protocol" };
        auto bindProxy = [&](QSqlQuery &q) {
            for (int i = 0; i < 7; ++i)
                q.bindValue(QLatin1String(proxyNames[i]), proxyValues[i]);
        };

        if (rows == 1) {
            QSqlQuery update = databaseQuery();
            update.prepare(QStringLiteral("UPDATE `users` SET `password` = COALESCE(:password, `password`), "
                                          "`session` = :session WHERE `id_zel_user` = :id"));
            update.bindValue(QStringLiteral(":password"), protectForStorage(password));
            update.bindValue(QStringLiteral(":session"), session);
            update.bindValue(QStringLiteral(":id"), userId);
            update.exec();

            QSqlQuery proxy = databaseQuery();
            proxy.prepare(QStringLiteral(
                "UPDATE `configurations` SET `server_proxy` = :server, `port_proxy` = :port, "
                "`username_proxy` = :user, `password_proxy` = COALESCE(:password, `password_proxy`), "
                "`need_authentification` = :auth, "
                "`need_proxy` = :need, `id_protocol_proxy` = :protocol WHERE rowid = :configuration"));
            bindProxy(proxy);
            proxy.bindValue(QStringLiteral(":configuration"), configurationId);
            proxy.exec();
        } else {
            // The pseudo comes from the web service: it names a folder only
            // once the file system accepts it as one plain name.
            const QString folder = QDir::toNativeSeparators(defaultVideoFolder() + QLatin1Char('/')
                                                            + sanitizeFileName(pseudo.toLower()));
            QDir().mkpath(folder);

            QSqlQuery insert = databaseQuery();
            insert.prepare(QStringLiteral(
                "INSERT INTO `configurations` (`server_proxy`, `port_proxy`, `username_proxy`, `password_proxy`, "
                "`need_authentification`, `need_proxy`, `id_protocol_proxy`, `path_videos`) "
                "VALUES (:server, :port, :user, COALESCE(:password, ''), :auth, :need, :protocol, :path)"));
            bindProxy(insert);
            insert.bindValue(QStringLiteral(":path"), folder);
            if (insert.exec()) {
                const QVariant configuration = insert.lastInsertId();
                QSqlQuery user = databaseQuery();
                user.prepare(QStringLiteral(
                    "INSERT INTO `users` (`login`, `password`, `email`, `id_zel_user`, `id_configuration`, `session`) "
                    "VALUES (:login, :password, :email, :id, :configuration, :session)"));
                user.bindValue(QStringLiteral(":login"), pseudo);
                user.bindValue(QStringLiteral(":password"), protectForStorage(password).toString());
                user.bindValue(QStringLiteral(":email"), email);
                user.bindValue(QStringLiteral(":id"), userId);
                user.bindValue(QStringLiteral(":configuration"), configuration);
                user.bindValue(QStringLiteral(":session"), session);
                user.exec();
            }
        }
    }

    m_signedIn = true;
    m_online = true;
    // The library is read off the GUI thread; the busy indicator keeps
    // turning until it is there.
    ZMVPurchaseVideoManager::setUserInBackground(userId, this, [this, userId, pseudo]() {
        finishSignIn(userId, pseudo);
    });
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setSession(session);
    manager->setPseudo(pseudo);
    manager->setCredits(credits);
}

void ZMVAuthentificationDialog::finishSignIn(const QString &userId, const QString &login)
{
    setSignedInLogin(sanitizeFileName(login.toLower()));
    QDir().mkdir(videoFolder());
    if (ui->checkboxRememberMe->isChecked()) {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("UPDATE `player_config` SET `last_id_user` = :id"));
        query.bindValue(QStringLiteral(":id"), userId);
        query.exec();
    }
    fade(false);
}

void ZMVAuthentificationDialog::onErrorRequest(QNetworkReply::NetworkError error, QString errorText)
{
    Q_UNUSED(errorText);
    const int status = m_request ? m_request->statusCode() : 0;
    releaseRequest();

    // The service refused these credentials: never try them locally.
    if (error == QNetworkReply::AuthenticationRequiredError || status == 401) {
        endAttempt();
        showError(3, tr("Nous ne parvenons pas à vous identifier."), tr("Vos identifiants sont-ils corrects ?"));
        return;
    }
    if (status == 503) {
        endAttempt();
        showError(3, tr("Nous ne parvenons pas à vous identifier."), tr("Cette langue n'est pas encore disponible."));
        return;
    }
    if (signInOffline())
        return;
    endAttempt();
    showError(4, tr("Nous ne parvenons pas à vous identifier."), tr("Votre accès internet est-il fonctionnel ?"));
}

bool ZMVAuthentificationDialog::signInOffline()
{
    const QString identifier = ui->editUsername->text().toLower();
    const QString password = ui->editPassword->text();
    QString userId, login, session, credits;
    bool found = false;
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("SELECT `login`, `email`, `password`, `id_zel_user`, `session`, `credits` "
                                     "FROM `users` ORDER BY rowid"));
        if (query.exec()) {
            while (query.next()) {
                if (query.value(0).toString().toLower() != identifier
                    && query.value(1).toString().toLower() != identifier)
                    continue;
                const QString stored = unprotectSecret(query.value(2).toString());
                if (stored.isEmpty() || stored != password)
                    continue;
                login = query.value(0).toString();
                userId = query.value(3).toString();
                session = query.value(4).toString();
                credits = query.value(5).toString();
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;

    m_signedIn = true;
    ZMVPurchaseVideoManager::setUserInBackground(userId, this, [this, userId, login]() {
        finishSignIn(userId, login);
    });
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setPseudo(login);
    manager->setSession(session);
    manager->setCredits(credits);
    return true;
}

void ZMVAuthentificationDialog::onSuccessRequestCreation(QString response)
{
    Q_UNUSED(response);
    releaseRequest();
    endAttempt();
}

void ZMVAuthentificationDialog::onErrorRequestCreation(QNetworkReply::NetworkError error, QString errorText)
{
    Q_UNUSED(error);
    Q_UNUSED(errorText);
    const int status = m_request ? m_request->statusCode() : 0;
    const QString body = m_request ? m_request->response() : QString();
    releaseRequest();

    if (status == 400) {
        ZMVJsonParser parser;
        parser.parse(body);
        const QVariantList errors = parser.valueAt({ QStringLiteral("errors") }).toList();
        endAttempt();
        if (errors.isEmpty() || errors.first().toString().isEmpty()) {
            showError(2, tr("Une erreur est survenue lors de la création."), tr("Réessayez de vous connecter plus tard."));
        } else {
            showError(6, tr("Une erreur est survenue lors de la création."),
                      errors.first().toString() + QLatin1Char('.'));
        }
        return;
    }
    if (status == 201) {
        // The account exists: sign it in at once.
        onClickCreate();
        ui->editPassword->setText(ui->editPasswordCreation->text());
        ui->editUsername->setText(ui->editUsernameCreation->text());
        disableInterface(false);
        onAuthenticateClicked();
        return;
    }
    endAttempt();
    showError(4, tr("Une erreur est survenue lors de la création."), tr("Votre accès internet est-il fonctionnel ?"));
}

void ZMVAuthentificationDialog::onRememberMeClicked(bool checked)
{
    Q_UNUSED(checked);
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("UPDATE `player_config` SET `remember_me` = :remember, `last_login` = :login, "
                                 "`last_password` = COALESCE(:password, `last_password`), `last_id_user` = :id"));
    if (ui->checkboxRememberMe->isChecked()) {
        query.bindValue(QStringLiteral(":remember"), 1);
        query.bindValue(QStringLiteral(":login"), ui->editUsername->text());
        query.bindValue(QStringLiteral(":password"), protectForStorage(ui->editPassword->text()));
    } else {
        query.bindValue(QStringLiteral(":remember"), 0);
        query.bindValue(QStringLiteral(":login"), QString(QLatin1String("")));
        query.bindValue(QStringLiteral(":password"), QString(QLatin1String("")));
    }
    query.bindValue(QStringLiteral(":id"), QString(QLatin1String("")));
    query.exec();
}

// ---------------------------------------------------------------- form, language and proxy

void ZMVAuthentificationDialog::onLanguageChanged(int index)
{
    changeLanguage(index);
}

void ZMVAuthentificationDialog::changeLanguage(int index)
{
    setSelectedLanguage(index);
    setErrorMessage(QString(), QString());
    initDatabase();
    saveLang();
}

void ZMVAuthentificationDialog::initDatabase()
{
    if (openDatabase()) {
        restoreIds();
        // A damaged database was set aside and rebuilt: said once, here.
        const QString aside = takeSetAsideDatabase();
        if (!aside.isEmpty())
            showError(7, tr("Votre bibliothèque locale a été reconstruite."),
                      tr("L'ancienne base, illisible, est conservée dans %1. Vos cours reviendront "
                         "à la prochaine synchronisation.").arg(QDir::toNativeSeparators(aside)));
        else if (takeSecretsUnavailableNotice())
            showError(7, tr("Les mots de passe mémorisés sont indisponibles."),
                      tr("Le fichier de clé %1 est inutilisable : saisissez votre mot de passe.")
                          .arg(secretKeyFilePath()));
        return;
    }
    showError(1, tr("Base de donnée corrompue."), tr("Veuilez réinstaller l'application."));
    disableInterface(true);
}

void ZMVAuthentificationDialog::restoreIds()
{
    ui->checkboxProxy->setChecked(false);
    ui->checkboxAuthentification->setChecked(false);
    ui->comboboxProcotolProxy->setCurrentIndex(0);
    ui->editPasswordProxy->clear();
    ui->editUserProxy->clear();
    ui->editServerProxy->clear();
    ui->spinboxPortProxy->setValue(3128);
    ui->editPassword->clear();
    ui->editUsername->clear();
    ui->checkboxRememberMe->setChecked(false);

    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("SELECT `remember_me`, `last_login`, `last_password` FROM `player_config` "
                                 "WHERE rowid = 1"));
    if (!query.exec() || !query.next() || !query.value(0).toBool())
        return;
    const QString login = query.value(1).toString();
    ui->editUsername->setText(login);
    ui->editPassword->setText(unprotectSecret(query.value(2).toString()));
    ui->checkboxRememberMe->setChecked(true);

    const QString wanted = login.toLower();
    QSqlQuery users = databaseQuery();
    users.prepare(QStringLiteral("SELECT `login`, `email`, `id_configuration` FROM `users` ORDER BY rowid"));
    QVariant configuration;
    if (users.exec()) {
        while (users.next()) {
            if (users.value(0).toString().toLower() == wanted || users.value(1).toString().toLower() == wanted) {
                configuration = users.value(2);
                break;
            }
        }
    }
    if (!configuration.isValid())
        return;
    QSqlQuery proxy = databaseQuery();
    proxy.prepare(QStringLiteral("SELECT `need_proxy`, `need_authentification`, `id_protocol_proxy`, "
                                 "`password_proxy`, `username_proxy`, `port_proxy`, `server_proxy` "
                                 "FROM `configurations` WHERE rowid = :configuration"));
    proxy.bindValue(QStringLiteral(":configuration"), configuration);
    if (!proxy.exec() || !proxy.next())
        return;
    ui->checkboxProxy->setChecked(proxy.value(0).toBool());
    ui->checkboxAuthentification->setChecked(proxy.value(1).toBool());
    ui->comboboxProcotolProxy->setCurrentIndex(qBound(0, proxy.value(2).toInt(), 1));
    ui->editPasswordProxy->setText(unprotectSecret(proxy.value(3).toString()));
    ui->editUserProxy->setText(proxy.value(4).toString());
    if (!proxy.value(5).isNull())
        ui->spinboxPortProxy->setValue(proxy.value(5).toInt());
    ui->editServerProxy->setText(proxy.value(6).toString());
}

void ZMVAuthentificationDialog::saveLang()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("lastSelectedLang"), ui->comboboxLanguage->currentIndex());
}

void ZMVAuthentificationDialog::setErrorMessage(const QString &text, const QString &desc)
{
    if (text.isEmpty() || desc.isEmpty()) {
        m_errorKind = 0;
        ui->widgetError->hide();
        ui->widgetProxy->hide();
        ui->buttonProxy->setIcon(resourceIcon("arrow_white_down.png"));
    } else {
        if (m_errorKind == 4)
            ui->widgetProxy->show();
        ui->labelError->setText(text);
        ui->labelDesc->setText(desc);
        ui->widgetError->show();
    }
    ui->groupParameters->hide();
    adjustSize();
}

int ZMVAuthentificationDialog::errorPanelHeight() const
{
    // The panel's own width inside the fixed-width window: the word-wrapped
    // labels take as many lines as they need there.
    const QMargins outer = layout()->contentsMargins();
    const QMargins panel = ui->content->layout()->contentsMargins();
    const QMargins inner = ui->layoutContent->contentsMargins();
    const int width = 395 - outer.left() - outer.right() - panel.left() - panel.right() - inner.left() - inner.right();
    QLayout *errorLayout = ui->widgetError->layout();
    if (errorLayout->hasHeightForWidth())
        return errorLayout->totalHeightForWidth(width);
    return ui->widgetError->sizeHint().height();
}

void ZMVAuthentificationDialog::adjustSize()
{
    int h = ui->widgetIdent->isHidden() ? 315 : 387;
    if (!ui->widgetForgot->isHidden())
        h += 12;
    if (!ui->widgetError->isHidden())
        h += errorPanelHeight() + 20;
    if (!ui->widgetProxy->isHidden())
        h += 48;
    if (!ui->groupParameters->isHidden())
        h += 170;
    setFixedSize(395, h);
    if (!ui->widgetCreationForm->isHidden())
        h += 119;
    if (!ui->labelConditions->isHidden())
        h += 51;
    setFixedSize(395, h);
}

void ZMVAuthentificationDialog::applyModeTexts()
{
    if (m_creationMode) {
        ui->labelOr->setText(tr("Vous avez déjà un compte ?"));
        ui->buttonCreate->setText(tr("Identifiez-vous"));
        ui->buttonAuthenticate->setText(tr("CRÉER UN COMPTE GRATUIT"));
    } else {
        ui->labelOr->setText(tr("ou"));
        ui->buttonCreate->setText(tr("créez un compte gratuit"));
        ui->buttonAuthenticate->setText(tr("VALIDER"));
    }
}

void ZMVAuthentificationDialog::onClickCreate()
{
    m_creationMode = !m_creationMode;
    applyModeTexts();
    ui->widgetIdent->setHidden(m_creationMode);
    ui->checkboxRememberMe->setHidden(m_creationMode);
    setErrorMessage(QString(), QString());
    ui->widgetForgot->setHidden(m_creationMode);
    ui->widgetCreationForm->setVisible(m_creationMode);
    ui->labelConditions->setVisible(m_creationMode);
    adjustSize();
}

void ZMVAuthentificationDialog::disableInterface(bool val)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->buttonAuthenticate, ui->buttonForgot, ui->checkboxRememberMe, ui->comboboxLanguage,
             ui->editUsername, ui->editPassword, ui->buttonCreate, ui->buttonProxy, ui->editEmailCreation,
             ui->editUsernameCreation, ui->editPasswordCreation, ui->labelConditions })
        widget->setEnabled(!val);
}

void ZMVAuthentificationDialog::switchGroupParameters()
{
    const bool show = ui->groupParameters->isHidden();
    ui->groupParameters->setVisible(show);
    ui->buttonProxy->setIcon(resourceIcon(show ? "arrow_white_up.png" : "arrow_white_down.png"));
    adjustSize();
}

void ZMVAuthentificationDialog::switchEnableProxy()
{
    const bool c = ui->checkboxProxy->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->editServerProxy, ui->spinboxPortProxy, ui->comboboxProcotolProxy, ui->checkboxAuthentification })
        widget->setEnabled(c);
    if (ui->checkboxAuthentification->isChecked()) {
        ui->editUserProxy->setEnabled(c);
        ui->editPasswordProxy->setEnabled(c);
    }
}

void ZMVAuthentificationDialog::switchEnableAuthentification()
{
    // The credentials are only editable while the proxy itself is on.
    const bool c = ui->checkboxAuthentification->isChecked() && ui->checkboxProxy->isChecked();
    ui->editUserProxy->setEnabled(c);
    ui->editPasswordProxy->setEnabled(c);
}

void ZMVAuthentificationDialog::updateCapsLock()
{
    const QString text = isCapsLockOn() ? tr("Touche majuscule activée") : QString();
    if (ui->labelCapsLock->text() != text)
        ui->labelCapsLock->setText(text);
}

void ZMVAuthentificationDialog::onClickForgot()
{
    openInBrowser(passwordRecoveryUrl());
}

void ZMVAuthentificationDialog::onConditionsClicked()
{
    openInBrowser(termsUrl());
}

// ---------------------------------------------------------------- window

void ZMVAuthentificationDialog::fade(bool in)
{
    if (in)
        m_fadedOut = false;
    ZMVWindowFader::start(m_fadeTimer, m_fadeIn, in);
}

void ZMVAuthentificationDialog::onTimerUpdate()
{
    if (ZMVWindowFader::tick(this, m_fadeTimer, m_opacity, m_fadeIn) == ZMVWindowFader::FadedOut) {
        m_fadedOut = true;
        close();
    }
}

void ZMVAuthentificationDialog::onClose()
{
    fade(false);
}

void ZMVAuthentificationDialog::closeEvent(QCloseEvent *event)
{
    // A close from the window system leaves the way the quit button does:
    // fading out, then closing.
    if (!m_fadedOut) {
        event->ignore();
        if (m_fadeIn || !m_fadeTimer->isActive())
            onClose();
        return;
    }
    QDialog::closeEvent(event);
}

bool ZMVAuthentificationDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonRelease) {
        // A release that a field let through (it reaches the dialog too)
        // leaves the focus in the field the user just clicked.
        const QWidget *under = childAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (under && (under->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return QDialog::eventFilter(watched, event);
        m_dragging = false;
        ui->buttonAuthenticate->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ZMVAuthentificationDialog::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (ui->content->geometry().contains(at))
        ZMVWindowFader::grab(at, m_pressPosition, m_dragging);
    QDialog::mousePressEvent(event);
}

void ZMVAuthentificationDialog::mouseMoveEvent(QMouseEvent *event)
{
    ZMVWindowFader::follow(this, event, m_pressPosition, m_dragging);
    QDialog::mouseMoveEvent(event);
}

void ZMVAuthentificationDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void ZMVAuthentificationDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_CapsLock) {
        updateCapsLock();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::keyPressEvent(event);
}

void ZMVAuthentificationDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
}

void ZMVAuthentificationDialog::paintEvent(QPaintEvent *event)
{
    updateCapsLock();
    QDialog::paintEvent(event);
}

void ZMVAuthentificationDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString error = ui->labelError->text();
        const QString desc = ui->labelDesc->text();
        const QString caps = ui->labelCapsLock->text();
        ui->retranslateUi(this);
        setWindowTitle(QStringLiteral("PlayerMivo"));
        applyModeTexts();
        ui->labelError->setText(error);
        ui->labelDesc->setText(desc);
        ui->labelCapsLock->setText(caps);
        updateCapsLock();
        return;
    }
    QDialog::changeEvent(event);
}
