/*
 * Runs the settings page, where a change takes effect in one of two ways: the proxy fields wait
 * for the Apply button, while the sign-in, folder, notification and language controls store their
 * value as soon as they change. The constructor fills the widgets from the stored values and only
 * then connects the slots. The self-update is a chain of asynchronous steps: a version request, an
 * offer dialog, a download, a signature check, a record in the settings file and a request to the
 * main window to close and install. The flags checkingUpdate and downloadingUpdate block a second
 * check and tell whether there is a download to abort.
 */
#include "ZMVPageConfiguration.h"
#include "ui_UIHasToUpdateDialog.h"
#include "ui_UINewUpdateDialog.h"
#include "ui_UISuccessSavedConfig.h"
#include "ui_ZMVPageConfiguration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QScrollBar>
#include <QSettings>
#include <QUrl>

#include "ZMVCodeSignature.h"
#include "ZMVDialog.h"
#include "ZMVDownloader.h"
#include "ZMVFileChooser.h"
#include "ZMVHTTPRequest.h"
#include "ZMVInterfaceTranslation.h"
#include "ZMVJsonParser.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVMainWindow.h"
#include "ZMVNotificationManager.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVRememberedSignIn.h"
#include "ZMVUserConfiguration.h"
#include "ZMVVideoImporter.h"

namespace {

// Comes from the build's own define. It is displayed and sent with the version request, but plays
// no part in deciding whether an update is newer: kCurrentBuild does that.
const char kProgramVersion[] = PLAYERMIVO_VERSION;
// Build number of the running version: a reply whose "num" is above it offers an update.
const uint kCurrentBuild = 12;

// Position box index -> mask bit.
const int kPositionBits[] = {
    ZMVNotificationManager::PositionTopRight,    ZMVNotificationManager::PositionTopCenter,
    ZMVNotificationManager::PositionTopLeft,     ZMVNotificationManager::PositionBottomRight,
    ZMVNotificationManager::PositionBottomCenter, ZMVNotificationManager::PositionBottomLeft,
};
const int kPositionCount = int(sizeof kPositionBits / sizeof kPositionBits[0]);
// Used to clear the old position before a new one is set. A position added to kPositionBits must
// be added here too, or its bit would survive the next change and two positions would be set at
// once.
const int kAllPositionBits = ZMVNotificationManager::PositionTopRight | ZMVNotificationManager::PositionTopCenter
                            | ZMVNotificationManager::PositionTopLeft | ZMVNotificationManager::PositionBottomRight
                            | ZMVNotificationManager::PositionBottomCenter
                            | ZMVNotificationManager::PositionBottomLeft;

// Asked again at each use instead of being kept, so a save goes to the user the manager reports at
// that moment.
QString currentUser()
{
    return ZMVPurchaseVideoManager::currentUserId();
}

} // namespace

ZMVPageConfiguration::ZMVPageConfiguration(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageConfiguration), m_parentWidget(parent)
{
    ui->setupUi(this);
    // Children of the page, so Qt deletes the request and the downloader with it; the destructor
    // has only the indicator and the form to free.
    request = new ZMVHTTPRequest(this);
    ui->progressBar->hide();
    ui->progressText->hide();
    ui->buttonInstall->hide();
    downloader = new ZMVDownloader(this);

    ui->labelVersion->setText(tr("Version actuelle : ") + QStringLiteral(" <b>")
                              + QLatin1String(kProgramVersion) + QStringLiteral("</b>"));

    // The built-in boxes are the only kind: the type row never shows.
    ui->comboboxTypeNotification->hide();
    ui->labelTypeNotification->hide();

    loadConfig();

    // Connected after loadConfig: the loaded values trigger nothing.
    connect(ui->buttonInstall, &QPushButton::clicked, this, &ZMVPageConfiguration::onClickInstall);
    connect(ui->buttonParcourir, &QPushButton::clicked, this, &ZMVPageConfiguration::onClickParcourir);
    connect(ui->checkboxProxy, &QCheckBox::stateChanged, this, &ZMVPageConfiguration::switchEnableProxy);
    connect(ui->checkboxRemember, &QCheckBox::stateChanged, this, &ZMVPageConfiguration::switchRememberMe);
    connect(ui->checkboxAuthentification, &QCheckBox::stateChanged, this,
            &ZMVPageConfiguration::switchEnableAuthentification);
    connect(ui->buttonApply, &QPushButton::clicked, this, &ZMVPageConfiguration::saveConfig);
    connect(ui->buttonUpdate, &QPushButton::clicked, this, &ZMVPageConfiguration::onClickUpdate);
    connect(request, &ZMVHTTPRequest::successRequest, this, &ZMVPageConfiguration::onSuccessRequest);
    connect(request, &ZMVHTTPRequest::errorRequest, this, &ZMVPageConfiguration::onErrorRequest);
    connect(downloader, &ZMVDownloader::successDownload, this, &ZMVPageConfiguration::onSuccessDownload);
    connect(downloader, &ZMVDownloader::errorDownload, this, &ZMVPageConfiguration::onErrorDownload);
    connect(downloader, &ZMVDownloader::progressDownload, this, &ZMVPageConfiguration::onProgressDownload);
    connect(ui->buttonImport, &QPushButton::clicked, this, &ZMVPageConfiguration::onClickImport);
    connect(ui->comboboxLanguage, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZMVPageConfiguration::onLanguageChanged);
    connect(ui->comboboxTypeNotification, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZMVPageConfiguration::onNotificationTypeChanged);
    connect(ui->checkboxNotificationEnabled, &QCheckBox::stateChanged, this,
            &ZMVPageConfiguration::switchNotificationEnabled);
    connect(ui->comboboxPositionNotification, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZMVPageConfiguration::onNotificationPositionChanged);
    connect(ui->buttonTestNotification, &QPushButton::clicked, this,
            &ZMVPageConfiguration::onClickTestNotification);
    connect(ui->checkboxNotificationVideoDownloadFinished, &QCheckBox::stateChanged, this,
            &ZMVPageConfiguration::switchNotificationActivated);
    connect(ui->checkboxNotificationUpdateDownloadFinished, &QCheckBox::stateChanged, this,
            &ZMVPageConfiguration::switchNotificationActivated);

    QWidget *window = ZMVMainWindow::instance();
    // The parent chosen here decides who frees the indicator: as a child of the page it goes with
    // the page, as a child of the main window it is deleted by the destructor.
    loadingFrame = new ZMVLoadingFrame(window ? window : this);
    loadingFrame->setOwnerWidget(this);
    loadingFrame->setLabel(tr("Recherche..."));
}

ZMVPageConfiguration::~ZMVPageConfiguration()
{
    // The indicator sits on the main window, which may outlive the page.
    if (loadingFrame && loadingFrame->parent() != this)
        delete loadingFrame;
    delete ui;
}

QString ZMVPageConfiguration::title()
{
    return tr("Configuration du player");
}

QString ZMVPageConfiguration::key()
{
    return QStringLiteral("config");
}

QWidget *ZMVPageConfiguration::parentPage()
{
    return m_parentWidget;
}

// Nothing to do: the widgets are filled once, by loadConfig in the constructor, and afterwards
// hold what the user entered, including proxy edits not yet applied.
void ZMVPageConfiguration::refresh()
{
}


// ---------------------------------------------------------------- settings

void ZMVPageConfiguration::loadConfig()
{
    ui->editEmplacement->setText(videoFolder());

    // Defaults first, so that a user without a stored proxy gets an empty form with port 3128. A
    // stored proxy that has no port gives 0 instead.
    ui->checkboxProxy->setChecked(false);
    ui->checkboxAuthentification->setChecked(false);
    ui->comboboxProcotolProxy->setCurrentIndex(0);
    ui->editServerProxy->clear();
    ui->editUserProxy->clear();
    ui->editPasswordProxy->clear();
    ui->spinboxPortProxy->setValue(3128);

    const QString userId = currentUser();
    if (const auto proxy = ZMVUserConfiguration(userId).proxy()) {
        ui->checkboxProxy->setChecked(proxy->enabled);
        ui->checkboxAuthentification->setChecked(proxy->authentication);
        // The box has one entry for protocol 0 and one for the rest: a stored 0 selects index 0,
        // and a stored 1 or 7 selects index 1. saveConfig writes the index back as the protocol.
        ui->comboboxProcotolProxy->setCurrentIndex(proxy->protocol == 0 ? 0 : 1);
        ui->editPasswordProxy->setText(proxy->password);
        ui->editUserProxy->setText(proxy->user);
        ui->spinboxPortProxy->setValue(proxy->port.value_or(0));
        ui->editServerProxy->setText(proxy->server);
        // Called by hand because the check boxes are not connected yet while the constructor loads
        // the values; without it the fields would not follow the loaded proxy state.
        switchEnableProxy();

        const int mask = ZMVNotificationManager::instance()->mask();
        ui->checkboxNotificationEnabled->setChecked(mask & ZMVNotificationManager::Enabled);
        // Must come before disableNotifications, which handles the position box separately only
        // while this index is 1.
        ui->comboboxTypeNotification->setCurrentIndex(1);
        disableNotifications(ui->checkboxNotificationEnabled->isChecked());
        // The first bit found in table order wins, so a mask holding several positions shows the
        // one with the lowest index. With no position bit the box keeps its current entry.
        for (int i = 0; i < kPositionCount; ++i) {
            if (mask & kPositionBits[i]) {
                ui->comboboxPositionNotification->setCurrentIndex(i);
                break;
            }
        }
        ui->checkboxNotificationVideoDownloadFinished->setChecked(
            mask & ZMVNotificationManager::VideoDownloadFinished);
        ui->checkboxNotificationUpdateDownloadFinished->setChecked(
            mask & ZMVNotificationManager::UpdateDownloadFinished);
    }
    const bool remembered = ZMVRememberedSignIn::isRemembered(userId);
    ui->checkboxRemember->setChecked(remembered);

    // Emptying and filling the box changes its current index. On a connected page,
    // onLanguageChanged would take that for a choice of the user and store it.
    const QSignalBlocker blocker(ui->comboboxLanguage);
    ui->comboboxLanguage->clear();
    const int count = languageCount();
    for (int i = 0; i < count; ++i) {
        const ZMVLanguage &row = languageTable()[i];
        ui->comboboxLanguage->addItem(QIcon(QStringLiteral(":/ZMVMainWindow/Resources/") + row.flagIcon), row.name);
    }
    // Pulls a stored index back into the table: with 3 languages, 9 selects index 2 and -1 selects
    // index 0. An empty table is left out because its upper bound would be -1.
    if (count > 0)
        ui->comboboxLanguage->setCurrentIndex(qBound(0, interfaceLanguage(), count - 1));
}

// The user and password fields follow the proxy box only while authentication is ticked. Otherwise
// they are left as they are, since unticking that box has already disabled them.
void ZMVPageConfiguration::switchEnableProxy()
{
    const bool on = ui->checkboxProxy->isChecked();
    ui->editServerProxy->setEnabled(on);
    ui->spinboxPortProxy->setEnabled(on);
    ui->comboboxProcotolProxy->setEnabled(on);
    ui->checkboxAuthentification->setEnabled(on);
    if (ui->checkboxAuthentification->isChecked()) {
        ui->editPasswordProxy->setEnabled(on);
        ui->editUserProxy->setEnabled(on);
    }
}

// Needs no look at the proxy box: switchEnableProxy disables the authentication box when the proxy
// is off, so the user cannot click it in that state.
void ZMVPageConfiguration::switchEnableAuthentification()
{
    const bool on = ui->checkboxAuthentification->isChecked();
    ui->editPasswordProxy->setEnabled(on);
    ui->editUserProxy->setEnabled(on);
}

// Stores the proxy fields only; the other settings have their own slots. The fields are saved even
// when the proxy is switched off, so they are still there when the user enables it again.
void ZMVPageConfiguration::saveConfig()
{
    ZMVUserConfiguration::Proxy proxy;
    proxy.server = ui->editServerProxy->text();
    proxy.port = ui->spinboxPortProxy->value();
    proxy.user = ui->editUserProxy->text();
    proxy.password = ui->editPasswordProxy->text();
    proxy.authentication = ui->checkboxAuthentification->isChecked();
    proxy.enabled = ui->checkboxProxy->isChecked();
    proxy.protocol = ui->comboboxProcotolProxy->currentIndex();
    ZMVUserConfiguration(currentUser()).setProxy(proxy);

    // Storing the proxy does not change the running program. This makes it Qt's default for
    // connections that have no proxy of their own, so no restart is needed.
    QNetworkProxy::setApplicationProxy(proxy.networkProxy());

    showConfirmation();
}

void ZMVPageConfiguration::showConfirmation()
{
    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    QWidget *content = new QWidget;
    Ui::UISuccessSavedConfig form;
    form.setupUi(content);
    dialog.addWidget(content);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    // The result is ignored because the message asks nothing.
    dialog.showDialog(false, true);
}

// Acts at once, without the Apply button. remember() needs both the user id and the login, while
// forget() is not told which user is meant.
void ZMVPageConfiguration::switchRememberMe()
{
    if (ui->checkboxRemember->isChecked())
        ZMVRememberedSignIn::remember(currentUser(), signedInLogin());
    else
        ZMVRememberedSignIn::forget();
}

// Virtual so that a subclass can supply a folder without opening the chooser. The chooser is given
// the current video folder.
QString ZMVPageConfiguration::askVideoFolder()
{
    return ZMVFileChooser::existingFolder(this, tr("Emplacement des vidéos"), videoFolder());
}

void ZMVPageConfiguration::onClickParcourir()
{
    const QString chosen = askVideoFolder();
    if (chosen.isEmpty())
        return;
    // Stored in the platform's own form: on Windows "D:/Videos" becomes "D:\Videos".
    const QString folder = QDir::toNativeSeparators(chosen);
    QDir().mkpath(folder);
    setVideoFolder(folder);
    // Read back from the store instead of reusing the chosen text, so the field shows the folder
    // the program will really use.
    ui->editEmplacement->setText(videoFolder());
    showConfirmation();
}

// ---------------------------------------------------------------- notifications

void ZMVPageConfiguration::setMaskBits(int bits, bool on)
{
    ZMVNotificationManager *manager = ZMVNotificationManager::instance();
    const int mask = manager->mask();
    manager->setMask(on ? (mask | bits) : (mask & ~bits));
}

// Stores the main switch, then greys or frees the dependent controls. The other bits stay in the
// mask, so the choices return when notifications are enabled again.
void ZMVPageConfiguration::switchNotificationEnabled()
{
    const bool on = ui->checkboxNotificationEnabled->isChecked();
    setMaskBits(ZMVNotificationManager::Enabled, on);
    disableNotifications(on);
}

// Despite its name, the argument says whether the controls are to be usable: true enables them,
// false disables them.
void ZMVPageConfiguration::disableNotifications(bool enabled)
{
    if (ui->comboboxTypeNotification->currentIndex() == 1)
        ui->comboboxPositionNotification->setEnabled(enabled);
    ui->comboboxTypeNotification->setEnabled(enabled);
    ui->buttonTestNotification->setEnabled(enabled);
    for (int i = 0; i < ui->gridLayoutNotification->count(); ++i) {
        // A layout item can be a spacer or a nested layout, for which widget() returns null; those
        // are passed over.
        if (QWidget *widget = ui->gridLayoutNotification->itemAt(i)->widget())
            widget->setEnabled(enabled);
    }
}

// Entry 0 sets the TypeGrowl bit and locks the position box; another entry clears the bit and
// frees the box. The constructor hides this row, so the user does not reach it.
void ZMVPageConfiguration::onNotificationTypeChanged(int index)
{
    ui->comboboxPositionNotification->setEnabled(index != 0);
    setMaskBits(ZMVNotificationManager::TypeGrowl, index == 0);
}

// Positions exclude one another, so the old one is cleared before the new bit is added. Both
// happen on a local copy and setMask is called once, so the manager is never handed the
// half-changed mask. An index of -1, which Qt sends for an emptied box, leaves no position set.
void ZMVPageConfiguration::onNotificationPositionChanged(int index)
{
    ZMVNotificationManager *manager = ZMVNotificationManager::instance();
    int mask = manager->mask() & ~kAllPositionBits;
    if (index >= 0 && index < kPositionCount)
        mask |= kPositionBits[index];
    manager->setMask(mask);
}

// One slot serves two check boxes and asks sender() which of them changed. Called directly rather
// than through a signal, it finds no sender and does nothing.
void ZMVPageConfiguration::switchNotificationActivated()
{
    QObject *origin = sender();
    if (origin == ui->checkboxNotificationVideoDownloadFinished)
        setMaskBits(ZMVNotificationManager::VideoDownloadFinished,
                    ui->checkboxNotificationVideoDownloadFinished->isChecked());
    else if (origin == ui->checkboxNotificationUpdateDownloadFinished)
        setMaskBits(ZMVNotificationManager::UpdateDownloadFinished,
                    ui->checkboxNotificationUpdateDownloadFinished->isChecked());
}

void ZMVPageConfiguration::onClickTestNotification()
{
    ZMVNotificationManager::instance()->notify(QStringLiteral("PlayerMivo"), tr("Test de notification"),
                                               QStringLiteral("Test notification"));
}

// ---------------------------------------------------------------- language and import

void ZMVPageConfiguration::onLanguageChanged(int index)
{
    if (index < 0 || index >= languageCount())
        return;
    // The program's texts and the toolkit's own (its file and folder dialogs).
    ZMVInterfaceTranslation::load(index);
    // Set after the translation is loaded, so the message can already appear in the language just
    // chosen.
    ui->labelLangInfo->setText(tr("Veuillez vous reconnecter afin de prendre en compte la modification de langue !"));
    ui->labelLangInfo->setStyleSheet(QStringLiteral("color:white"));

    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("lastInterfaceLang"), index);
    // Writes the file now, so the choice does not depend on a later orderly exit.
    settings.sync();
    setInterfaceLanguage(index);
}

void ZMVPageConfiguration::onClickImport()
{
    ZMVVideoImporter importer(this, Qt::Tool | Qt::FramelessWindowHint);
    importer.exec();
}

// Divides in whole steps of 1024 and drops the remainder: 5000000 becomes 4882, then 4, shown as
// "4 Mo". Exactly 1024 stays "1024 Octets" because the test is strict, and sizes beyond the last
// unit stay in it, as in "3072 Go".
QString ZMVPageConfiguration::sizeToString(qint64 size)
{
    const QString units[] = { tr("Octets"), tr("Ko"), tr("Mo"), tr("Go") };
    int unit = 0;
    while (size > 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return QString::number(size) + QLatin1Char(' ') + units[unit];
}

// ---------------------------------------------------------------- self-update

void ZMVPageConfiguration::onClickUpdate()
{
    bool waiting = false;
    {
        // The inner block closes the settings object before the check or the dialog starts, so
        // none stays open during those longer steps.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        waiting = settings.value(QStringLiteral("hasToUpdate")).toBool();
        // A recorded installer that is gone or no longer signed would close
        // the program for nothing: the record is dropped and a new check made.
        if (waiting && !ZMVCodeSignature::isSignedByPublisher(
                           QDir::fromNativeSeparators(settings.value(QStringLiteral("updatePath")).toString()))) {
            // Both keys are cleared together and written out at once, so a later click does not
            // find the rejected path again.
            settings.setValue(QStringLiteral("hasToUpdate"), 0);
            settings.setValue(QStringLiteral("updatePath"), QString());
            settings.sync();
            waiting = false;
        }
    }
    if (!waiting) {
        launchUpdate();
        return;
    }
    // The install button takes the place of the update button before the question is asked. If the
    // user declines, it stays there to ask again.
    ui->buttonUpdate->hide();
    ui->buttonInstall->show();
    ui->buttonInstall->setEnabled(true);
    ui->labelNewVersion->setText(tr("Une mise à jour est prête à être installée."));
    onClickInstall();
}

// Sends the version request and returns; the answer arrives in onSuccessRequest or onErrorRequest.
// Both reset checkingUpdate and enable the button again, and a new outcome must do the same or no
// further check could start.
void ZMVPageConfiguration::launchUpdate()
{
    if (checkingUpdate)
        return;
    checkingUpdate = true;
    ZMVMainWindow *window = ZMVMainWindow::instance();
    // The indicator normally sits on the main window, so it is started only while this page is the
    // one displayed and does not cover another page.
    if (window && window->currentPage() == this)
        loadingFrame->start();
    ui->labelNewVersion->setText(tr("Recherche d'une mise à jour..."));
    ui->buttonUpdate->setEnabled(false);
    // The replace() call binds tighter than the plus signs, so it works on the middle text alone
    // and leaves the service address untouched. Version 1.2 gives "&version=1.2&filetype=exe" at
    // the end.
    request->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerVersion"))
                 + QStringLiteral("&version=_VERSION_&filetype=")
                       .replace(QLatin1String("_VERSION_"), QLatin1String(kProgramVersion))
                 + QStringLiteral("exe"));
}

void ZMVPageConfiguration::onErrorRequest(QNetworkReply::NetworkError error, QString txt)
{
    Q_UNUSED(error);
    Q_UNUSED(txt);
    loadingFrame->stop();
    ui->buttonUpdate->setEnabled(true);
    // A status code means that a server answered: 404, for example, is shown as no update
    // available. Only 0 is reported as a missing connection.
    if (request->statusCode() != 0)
        ui->labelNewVersion->setText(tr("Aucune mise à jour disponible."));
    else
        ui->labelNewVersion->setText(tr("Vérification impossible : vous n'êtes pas connecté(e) à Internet."));
    checkingUpdate = false;
}

// Handles the reply in three stages: it checks the fields, compares the build number, then offers
// the download. The result of parse() is not looked at; a text without the six fields or with a
// status other than "OK" ends as no update available.
void ZMVPageConfiguration::onSuccessRequest(QString txt)
{
    ZMVJsonParser parser;
    parser.parse(txt);
    bool valid = true;
    for (const char *name : { "status", "num", "version", "url", "date", "size" })
        valid = valid && parser.contains(1, name);
    valid = valid && parser.value(QStringLiteral("status")).toString() == QLatin1String("OK");

    // Done before the early returns below, so the page is ready for another check whichever way
    // this one ends.
    loadingFrame->stop();
    ui->buttonUpdate->setEnabled(true);
    checkingUpdate = false;
    if (!valid) {
        ui->labelNewVersion->setText(tr("Aucune mise à jour disponible."));
        return;
    }

    // Build numbers decide, not version texts: 13 is offered to build 12, while 12 is not. A value
    // that is no number converts to 0 and so counts as not newer.
    const uint number = parser.value(QStringLiteral("num")).toUInt();
    if (number <= kCurrentBuild) {
        ui->labelNewVersion->setText(tr("Aucune mise à jour disponible."));
        return;
    }
    ui->labelNewVersion->setText(tr("Une mise à jour est disponible !"));

    const QString version = parser.value(QStringLiteral("version")).toString();
    const QString address = parser.value(QStringLiteral("url")).toString();
    const qint64 date = parser.value(QStringLiteral("date")).toLongLong();
    const qint64 size = parser.value(QStringLiteral("size")).toLongLong();

    // The offer is answered with its own buttons: the corner button is inert.
    ZMVDialog dialog(this, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setCloseButtonStyle(2);
    QWidget *content = new QWidget;
    Ui::UINewUpdateDialog form;
    form.setupUi(content);
    // The version text comes from the reply. As plain text, a tag inside it is displayed as typed
    // instead of being rendered as formatting.
    form.labelVersion->setTextFormat(Qt::PlainText);
    connect(form.buttonCancel, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithCancel);
    connect(form.buttonUpdate, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithYes);
    // One arg() call fills the three markers in a single pass, so a "%1" inside the version text
    // is not taken for a marker.
    form.labelVersion->setText(tr("PlayerMivo %0 - %1 - %2")
                                   .arg(version,
                                        QDateTime::fromSecsSinceEpoch(date).toString(tr("dd/MM/yyyy")),
                                        sizeToString(size)));
    dialog.addWidget(content);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    if (dialog.showDialog(false, true) != ZMVDialog::Yes)
        return;

    // The check can be started from outside through the public onClickUpdate, so the user is
    // brought to this page to see the progress.
    emit onChangePage(QStringLiteral("config"), false);
    ui->scrollArea->ensureWidgetVisible(ui->widgetLanguage, 50, 50);
    ui->progressBar->setValue(0);
    ui->progressText->setText(QStringLiteral("0%"));
    ui->progressBar->show();
    ui->progressText->show();
    ui->buttonUpdate->hide();
    ui->buttonInstall->show();
    // Visible but locked during the download; onSuccessDownload unlocks it once the signature has
    // been checked.
    ui->buttonInstall->setEnabled(false);
    ui->labelVersion->hide();
    ui->labelNewVersion->setText(tr("Téléchargement en cours..."));
    ui->labelNewVersion->setSizePolicy(QSizePolicy::Minimum, ui->labelNewVersion->sizePolicy().verticalPolicy());

    // Kept in a member because onSuccessDownload checks, records or deletes this same path later.
    // The folder and the file name must be in place before the download starts.
    installerPath = installerPathFor(address);
    QDir().mkpath(QFileInfo(installerPath).absolutePath());
    downloader->setFileName(installerPath);
    downloader->download(address);
    downloadingUpdate = true;
}

// An address ending in "/files/setup.v2.exe?x=a.b" has the file name "setup.v2.exe", hence the
// suffix "exe" and the name "update.exe". With no dot, or nothing usable after the last one, the
// name is plain "update".
QString ZMVPageConfiguration::installerPathFor(const QString &address)
{
    // The suffix comes from the file name of the address only, and keeps
    // letters and digits: a "." in a folder or in the query never lets the
    // name climb out of the temporary folder.
    const QString fileName = QUrl(address).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString suffix;
    if (dot >= 0) {
        for (const QChar c : fileName.mid(dot + 1)) {
            // isLetterOrNumber() also accepts letters such as "é"; the limit of 128 keeps the
            // suffix to ASCII.
            if (c.isLetterOrNumber() && c.unicode() < 128)
                suffix += c;
        }
    }
    QString name = QStringLiteral("update");
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return QDir::toNativeSeparators(tempFolder() + QLatin1Char('/') + name);
}

void ZMVPageConfiguration::onProgressDownload(qint64 received, qint64 total)
{
    // Qt reports an unknown size as -1. Returning here avoids a division by zero or a negative
    // percentage, and the bar keeps its last value.
    if (total <= 0)
        return;
    // Multiplied before dividing so that the whole-number division keeps the percentage: 3000000
    // of 12000000 gives 25. The 64-bit type leaves room for the product.
    const qint64 percent = received * 100 / total;
    ui->progressBar->setValue(int(percent));
    ui->progressText->setText(QString::number(percent) + QLatin1Char('%'));
}

// Shared end for a failed transfer and a rejected signature. It undoes the display changes made
// when the download began, so anything newly hidden or shown there needs its counterpart here.
void ZMVPageConfiguration::showUpdateFailed()
{
    ui->buttonInstall->hide();
    ui->buttonUpdate->show();
    ui->labelVersion->show();
    ui->progressText->hide();
    ui->progressBar->hide();
    ui->labelNewVersion->setText(tr("Téléchargement de la mise à jour échoué."));
    ui->labelNewVersion->setSizePolicy(QSizePolicy::Expanding, ui->labelNewVersion->sizePolicy().verticalPolicy());
    downloadingUpdate = false;
}

void ZMVPageConfiguration::onErrorDownload(QNetworkReply::NetworkError error, QString txt)
{
    Q_UNUSED(error);
    Q_UNUSED(txt);
    showUpdateFailed();
}

// The signature check comes first, because everything below makes the file installable: the button
// is unlocked and the path is recorded. A rejected file is deleted and treated like a failed
// download.
void ZMVPageConfiguration::onSuccessDownload()
{
    // Nothing is recorded, and nothing will ever start, unless the publisher signed the file.
    if (!ZMVCodeSignature::isSignedByPublisher(installerPath)) {
        QFile::remove(installerPath);
        showUpdateFailed();
        return;
    }

    ui->buttonInstall->setEnabled(true);
    ui->labelNewVersion->setText(tr("Téléchargement terminé."));
    downloadingUpdate = false;

    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        // This record lets onClickUpdate find the installer in a later run, when installerPath is
        // empty again. It is checked anew there, since the file may have changed meanwhile.
        settings.setValue(QStringLiteral("hasToUpdate"), 1);
        settings.setValue(QStringLiteral("updatePath"), installerPath);
        settings.sync();
    }

    ZMVNotificationManager::instance()->notify(tr("Mise à jour téléchargée"),
                                               tr("Vous pouvez procéder à l'installation"),
                                               QStringLiteral("Update download finished"), "config");
}

// Starts no installer itself. It asks for consent, then leaves the work to the main window; any
// answer but Yes changes nothing, and the button stays available.
void ZMVPageConfiguration::onClickInstall()
{
    ZMVDialog dialog(this, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setCloseButtonStyle(2);
    QWidget *content = new QWidget;
    Ui::UIHasToUpdateDialog form;
    form.setupUi(content);
    connect(form.buttonCancel, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithCancel);
    connect(form.buttonUpdate, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithYes);
    dialog.addWidget(content);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    if (dialog.showDialog(false, true) != ZMVDialog::Yes)
        return;

    if (ZMVMainWindow *window = ZMVMainWindow::instance()) {
        // Set before onClose, so the wish to install is already known when closing begins.
        window->setInstallUpdateOnExit(true);
        window->onClose();
    }
}

void ZMVPageConfiguration::cancelUpdateDownload()
{
    // The flag is cleared on success and on failure, so a finished installer is left alone and
    // abort() is not called without a download.
    if (downloadingUpdate)
        downloader->abort();
}
