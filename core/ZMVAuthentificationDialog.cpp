/*
 * Shows the sign-in window and turns what is typed there into forms for ZMVSignInService, which
 * does the work and answers through its signedIn, failed and accountCreated signals. One main
 * button serves two modes, signing in and creating an account, told apart by m_creationMode; a new
 * account is signed in at once through the same button handler. A started attempt locks the form,
 * and a failure unlocks it. The window has a fixed size computed from the blocks that are not
 * hidden, so showing or hiding a block must be followed by adjustSize. Leaving goes through a
 * fade-out, and only its last timer tick lets the window close.
 */
#include "ZMVAuthentificationDialog.h"
#include "ui_ZMVAuthentificationDialog.h"
#include "ZMVWebLink.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QUrl>

#include "ZMVCompositor.h"
#include "ZMVDatabase.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPaths.h"
#include "ZMVSignInService.h"
#include "ZMVWindowFader.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
const char *const kImagePrefix = ":/ZMVMainWindow/Resources/";

// Holds one provider for all dialogs, empty until setCapsLockProvider fills it. It is returned by
// reference so that the setter can assign through the call.
std::function<bool()> &capsLockProvider()
{
    static std::function<bool()> provider;
    return provider;
}

// Asks the X server for the keyboard state. On another platform, such as Wayland, or when the
// query fails, Caps Lock counts as off.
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
    // locked_mods holds the modifiers that are switched on, not those held down, so a pressed
    // Shift does not count; LockMask picks the Caps Lock bit.
    return (state.locked_mods & LockMask) != 0;
}

QIcon resourceIcon(const char *file)
{
    return QIcon(QString::fromLatin1(kImagePrefix) + QLatin1String(file));
}
}

// The order matters: the service, the fade timer and the connections must exist before
// changeLanguage at the end, which opens the database through the service and fills the form from
// it.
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
    // The window starts fully transparent, in step with m_opacity, and shows only once a fade-in
    // has raised the opacity.
    setWindowOpacity(0.0);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 6);
    ui->content->setGraphicsEffect(shadow);

    m_service = new ZMVSignInService(this);
    // Success only starts the fade-out. The form stays locked meanwhile, so no second attempt can
    // be started from a window that is leaving.
    connect(m_service, &ZMVSignInService::signedIn, this, [this] { fade(false); });
    connect(m_service, &ZMVSignInService::failed, this, &ZMVAuthentificationDialog::onSignInFailed);
    connect(m_service, &ZMVSignInService::accountCreated, this, &ZMVAuthentificationDialog::onAccountCreated);

    m_errorKind = 0;
    m_fadeIn = false;
    m_creationMode = false;

    // The table ends with a row whose qmFile is empty. Items are added in table order, so an index
    // in the box is also a row number in the table; lastSelectedLang stores that index.
    for (const ZMVLanguage *row = languageTable(); !row->qmFile.isEmpty(); ++row)
        ui->comboboxLanguage->addItem(QIcon(QString::fromLatin1(kImagePrefix) + row->flagIcon), row->storeLabel);

    int index = 0;
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        index = settings.value(QStringLiteral("lastSelectedLang"), 0).toInt();
    }
    // The stored index may not fit the table: with three languages a stored 7 becomes 2. With no
    // language at all this gives -1, which the next check raises to 0.
    if (index > ui->comboboxLanguage->count() - 1)
        index = ui->comboboxLanguage->count() - 1;
    if (index < 0)
        index = 0;
    {
        // The language is applied once, by the changeLanguage call at the end of the constructor,
        // not by this selection.
        const QSignalBlocker blocker(ui->comboboxLanguage);
        ui->comboboxLanguage->setCurrentIndex(index);
    }

    connect(ui->buttonAuthenticate, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onAuthenticateClicked);
    // clicked is emitted for the user's clicks and not for setChecked, so restoreIds can tick the
    // box without handing the form back to the service to be remembered.
    connect(ui->checkboxRememberMe, &QCheckBox::clicked, this, &ZMVAuthentificationDialog::onRememberMeClicked);
    connect(ui->comboboxLanguage, &QComboBox::currentIndexChanged, this, &ZMVAuthentificationDialog::onLanguageChanged);
    connect(ui->buttonQuit, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onClose);
    connect(ui->buttonForgot, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onClickForgot);
    connect(ui->buttonCreate, &QPushButton::clicked, this, &ZMVAuthentificationDialog::onClickCreate);
    connect(ui->buttonProxy, &QPushButton::clicked, this, &ZMVAuthentificationDialog::switchGroupParameters);
    // Unlike clicked, stateChanged also follows setChecked, so the proxy fields are enabled or
    // disabled when restoreIds fills the form as well.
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
    // Must come after the blocks above are hidden: it computes the window height, which counts
    // every block that is not hidden.
    changeLanguage(index);
    // The dialog filters its own events, so eventFilter sees a mouse release before
    // mouseReleaseEvent does.
    installEventFilter(this);
}

ZMVAuthentificationDialog::~ZMVAuthentificationDialog()
{
    // The database stays open after a successful sign-in and is closed only when the dialog goes
    // without one. The service is a child object, so it still exists here.
    if (!m_service->isSignedIn())
        closeDatabase();
    delete ui;
}

bool ZMVAuthentificationDialog::isAuthenticated() const
{
    return m_service->isSignedIn();
}

bool ZMVAuthentificationDialog::isOnline() const
{
    return m_service->isOnline();
}

// ---------------------------------------------------------------- platform

void ZMVAuthentificationDialog::setCapsLockProvider(std::function<bool()> provider)
{
    // An empty function brings back the platform query, because isCapsLockOn tests the provider
    // before calling it.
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
    return ZMVWebLink::open(address);
}

// ---------------------------------------------------------------- sign-in and account creation

ZMVSignInForm ZMVAuthentificationDialog::signInForm() const
{
    // Takes the fields as they stand. onAuthenticateClicked trims the result itself, while
    // onRememberMeClicked hands it on untrimmed.
    ZMVSignInForm form;
    form.identifier = ui->editUsername->text();
    form.password = ui->editPassword->text();
    form.rememberMe = ui->checkboxRememberMe->isChecked();
    form.proxy = proxySettings();
    return form;
}

ZMVProxySettings ZMVAuthentificationDialog::proxySettings() const
{
    ZMVProxySettings proxy;
    proxy.enabled = ui->checkboxProxy->isChecked();
    proxy.authentication = ui->checkboxAuthentification->isChecked();
    // The protocol is stored as the row of the box; restoreIds accepts 0 and 1 when it reads it
    // back.
    proxy.protocol = ui->comboboxProcotolProxy->currentIndex();
    proxy.server = ui->editServerProxy->text();
    proxy.port = ui->spinboxPortProxy->value();
    proxy.user = ui->editUserProxy->text();
    proxy.password = ui->editPasswordProxy->text();
    return proxy;
}

void ZMVAuthentificationDialog::onReturnPressed()
{
    onAuthenticateClicked();
}

void ZMVAuthentificationDialog::showError(int kind, const QString &text, const QString &desc)
{
    // The kind must be set first, because setErrorMessage reads it to decide on the proxy block.
    // If either text is empty, that call sets the kind back to 0.
    m_errorKind = kind;
    setErrorMessage(text, desc);
}

// Undoes the lock and the loading frame that onAuthenticateClicked sets up for a started attempt.
void ZMVAuthentificationDialog::endAttempt()
{
    disableInterface(false);
    m_loading->stop();
}

void ZMVAuthentificationDialog::onSignInFailed(int kind, const QString &title, const QString &description)
{
    endAttempt();
    showError(kind, title, description);
}

// onClickCreate toggles the mode, so this relies on the creation mode still being on; buttonCreate
// is disabled during an attempt, which keeps it so. The service must no longer be busy when it
// sends this signal, or onAuthenticateClicked returns at its first check and the new account is
// not signed in.
void ZMVAuthentificationDialog::onAccountCreated(const QString &pseudo, const QString &password)
{
    // The account exists: sign it in at once.
    onClickCreate();
    ui->editPassword->setText(password);
    ui->editUsername->setText(pseudo);
    disableInterface(false);
    onAuthenticateClicked();
}

// Serves the button and the Return key in both modes. The trimmed values are written back into the
// fields, so the user sees exactly what is handed to the service.
void ZMVAuthentificationDialog::onAuthenticateClicked()
{
    // One attempt at a time.
    if (m_service->isBusy() || m_service->isSignedIn())
        return;

    bool started = false;
    if (!m_creationMode) {
        const ZMVSignInForm form = signInForm().trimmed();
        ui->editPassword->setText(form.password);
        ui->editUsername->setText(form.identifier);
        ui->editServerProxy->setText(form.proxy.server);
        ui->editPasswordProxy->setText(form.proxy.password);
        ui->editUserProxy->setText(form.proxy.user);
        // The old message goes before the call, so that a failure reported while signIn runs is
        // not wiped out afterwards.
        setErrorMessage(QString(), QString());
        started = m_service->signIn(form);
    } else {
        ZMVAccountForm account;
        account.email = ui->editEmailCreation->text();
        account.password = ui->editPasswordCreation->text();
        account.pseudo = ui->editUsernameCreation->text();
        account.proxy = proxySettings();
        account = account.trimmed();
        ui->editPasswordCreation->setText(account.password);
        ui->editUsernameCreation->setText(account.pseudo);
        ui->editEmailCreation->setText(account.email);
        setErrorMessage(QString(), QString());
        started = m_service->createAccount(account);
    }
    // Only a started attempt locks the form; otherwise it stays open for correction and another
    // try.
    if (!started)
        return;
    disableInterface(true);
    m_loading->start();
}

bool ZMVAuthentificationDialog::isEmailProhibited(const QString &email) const
{
    return ZMVSignInService::isEmailProhibited(email);
}

void ZMVAuthentificationDialog::appendSystemConfig(QString &address) const
{
    ZMVSignInService::appendSystemConfig(address);
}

// This and the three handlers below pass a reply on to the service. The dialog itself reacts only
// to the service's signals.
void ZMVAuthentificationDialog::onSuccessRequest(QString response)
{
    m_service->onSuccessRequest(response);
}

void ZMVAuthentificationDialog::onErrorRequest(QNetworkReply::NetworkError error, QString errorText)
{
    m_service->onErrorRequest(error, errorText);
}

void ZMVAuthentificationDialog::onSuccessRequestCreation(QString response)
{
    m_service->onSuccessRequestCreation(response);
}

void ZMVAuthentificationDialog::onErrorRequestCreation(QNetworkReply::NetworkError error, QString errorText)
{
    m_service->onErrorRequestCreation(error, errorText);
}

void ZMVAuthentificationDialog::onRememberMeClicked(bool checked)
{
    // The argument is not needed: the box already has its new state when clicked is emitted, and
    // signInForm reads it there.
    Q_UNUSED(checked);
    m_service->remember(signInForm());
}

// ---------------------------------------------------------------- form, language and proxy

void ZMVAuthentificationDialog::onLanguageChanged(int index)
{
    changeLanguage(index);
}

// The old message is cleared before initDatabase, which may show one of its own. saveLang stores
// the row selected in the box and not the argument, so the box must already show this index. When
// the database opens, the form is also reset to the remembered values, dropping whatever was
// typed.
void ZMVAuthentificationDialog::changeLanguage(int index)
{
    setSelectedLanguage(index);
    setErrorMessage(QString(), QString());
    initDatabase();
    saveLang();
}

void ZMVAuthentificationDialog::initDatabase()
{
    const ZMVSignInMessage failure = m_service->openStoreDatabase();
    // Kind 0 means no error. On a failure the fields keep their contents, since restoreIds is not
    // reached.
    if (failure.kind != 0) {
        // The form stays usable: a sign-in tries again once the cause is mended.
        showError(failure.kind, failure.title, failure.description);
        return;
    }
    restoreIds();
    // A rebuilt database or an unusable key file: said once, here.
    const ZMVSignInMessage notice = m_service->takeStartNotice();
    if (notice.kind != 0)
        showError(notice.kind, notice.title, notice.description);
}

// Everything is reset first, so nothing from an earlier loading remains when less is remembered
// now. Without rememberMe the form stays blank; without hasProxy only the identifier and password
// are filled in.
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

    const ZMVRememberedForm remembered = m_service->remembered();
    if (!remembered.rememberMe)
        return;
    ui->editUsername->setText(remembered.identifier);
    ui->editPassword->setText(remembered.password);
    ui->checkboxRememberMe->setChecked(true);
    if (!remembered.hasProxy)
        return;
    const ZMVProxySettings &proxy = remembered.proxy;
    ui->checkboxProxy->setChecked(proxy.enabled);
    ui->checkboxAuthentification->setChecked(proxy.authentication);
    // A stored value outside the two accepted rows is brought to the nearest one: 5 gives 1 and -3
    // gives 0.
    ui->comboboxProcotolProxy->setCurrentIndex(qBound(0, proxy.protocol, 1));
    ui->editPasswordProxy->setText(proxy.password);
    ui->editUserProxy->setText(proxy.user);
    // A remembered proxy may have no port; it then gets the same default as the reset above.
    ui->spinboxPortProxy->setValue(proxy.port.value_or(3128));
    ui->editServerProxy->setText(proxy.server);
}

void ZMVAuthentificationDialog::saveLang()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("lastSelectedLang"), ui->comboboxLanguage->currentIndex());
}

// Shows a message only when both texts are given; if either is empty, the error is cleared. Either
// way the proxy parameters are folded and the window is resized.
void ZMVAuthentificationDialog::setErrorMessage(const QString &text, const QString &desc)
{
    if (text.isEmpty() || desc.isEmpty()) {
        m_errorKind = 0;
        ui->widgetError->hide();
        ui->widgetProxy->hide();
        ui->buttonProxy->setIcon(resourceIcon("arrow_white_down.png"));
    } else {
        // Kind 4 is the one that brings up the proxy block, from an m_errorKind that showError has
        // set just before.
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
    // With margins of 10 on every side at all three levels, the labels get 395 - 60 = 335 pixels.
    const int width = 395 - outer.left() - outer.right() - panel.left() - panel.right() - inner.left() - inner.right();
    QLayout *errorLayout = ui->widgetError->layout();
    // Word wrap makes the height depend on the width; without it the size hint is enough.
    if (errorLayout->hasHeightForWidth())
        return errorLayout->totalHeightForWidth(width);
    return ui->widgetError->sizeHint().height();
}

// Adds up a fixed height for each block that is not hidden. It asks isHidden and not isVisible,
// because the constructor gets here before the window is shown, when nothing is visible yet. Plain
// sign-in gives 387 + 12 = 399; with an error panel 60 high and the proxy block it gives 399 + 80
// + 48 = 527, and unfolding the parameters makes that 697.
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

// Kept apart from onClickCreate because changeEvent needs it too: retranslateUi puts the form's
// initial texts back whatever the mode.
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
    // setErrorMessage has already resized the window, but before the last three blocks were
    // switched. This call counts them: creation mode gives 315 + 119 + 51 = 485.
    adjustSize();
}

// True locks the form. The quit button is not in the list, so the window can still be left during
// an attempt.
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
    // The group's own hidden state is the only record of whether it is unfolded, so this stays
    // right after setErrorMessage has folded it.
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
    // With authentication off, the credentials are left as they are: switching the proxy on must
    // not open them.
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
    // This also runs from paintEvent, and a new text asks for another paint. Writing only a
    // changed text keeps the two from driving each other without end.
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
    // Lets a dialog that is shown again fade out once more; with the flag still set, closeEvent
    // would close it at once.
    if (in)
        m_fadedOut = false;
    ZMVWindowFader::start(m_fadeTimer, m_fadeIn, in);
}

void ZMVAuthentificationDialog::onTimerUpdate()
{
    if (ZMVWindowFader::tick(this, m_fadeTimer, m_opacity, m_fadeIn) == ZMVWindowFader::FadedOut) {
        // Must be set before close(), or closeEvent would refuse the close and start another
        // fade-out.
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
        // A fade-out already under way, with m_fadeIn false and the timer active, is left to run
        // on. A fade-in is turned round, and an idle window starts to fade.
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
        // StrongFocus and WheelFocus contain the ClickFocus bit and pass this test, while TabFocus
        // alone does not.
        if (under && (under->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return QDialog::eventFilter(watched, event);
        // Returning true keeps the release from mouseReleaseEvent, so the drag has to be ended
        // here as well.
        m_dragging = false;
        ui->buttonAuthenticate->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ZMVAuthentificationDialog::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A drag starts only from a press inside the panel, not from the margin around it where the
    // shadow falls.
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
    // Reached for the releases that eventFilter lets through, those over a widget that takes focus
    // on a click.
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
    // QDialog would reject the dialog on Escape and hide it without the fade, so the key is not
    // passed on to it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // Return in one of the form's fields already pressed the main button
    // through returnPressed: the dialog's default button must not press it
    // a second time.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isFormField(focusWidget())) {
        event->accept();
        return;
    }
    event->accept();
    QDialog::keyPressEvent(event);
}

// These are the fields whose returnPressed is connected in the constructor, and the two lists must
// agree. A field missing here would let Return act twice; one missing there would make Return do
// nothing. The proxy fields are in neither, so Return there is left to QDialog.
bool ZMVAuthentificationDialog::isFormField(const QWidget *widget) const
{
    return widget == ui->editUsername || widget == ui->editPassword || widget == ui->editEmailCreation
            || widget == ui->editPasswordCreation || widget == ui->editUsernameCreation;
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
    // No key event arrives when Caps Lock is switched in another window, so the state is read
    // again at each paint.
    updateCapsLock();
    QDialog::paintEvent(event);
}

void ZMVAuthentificationDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi overwrites the texts set at run time, so they are saved here and put back
        // after it. The error stays in the language it was reported in, while the Caps Lock text
        // is renewed by updateCapsLock.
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
