#pragma once
#include <QNetworkReply>
#include <QString>
#include <QWidget>
#include "IZMVPage.h"

namespace Ui {
class ZMVPageConfiguration;
class UISuccessSavedConfig;
class UINewUpdateDialog;
class UIHasToUpdateDialog;
}
class ZMVDownloader;
class ZMVHTTPRequest;
class ZMVLoadingFrame;

// The page "config": video folder, remembered password, proxy, desktop
// notifications, interface language, the video finder, and the self-update
// (version check, installer download, installation at exit).
class ZMVPageConfiguration : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageConfiguration(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageConfiguration() override;

    // Aborts a running installer download (the main window is closing).
    void cancelUpdateDownload();

    // Path of the installer for an installer address: "update" and the
    // address's file suffix (letters and digits only) in the temporary folder.
    static QString installerPathFor(const QString &address);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;
    // Offers an installer downloaded earlier, or asks the web service for a new version.
    void onClickUpdate();

signals:
    void onChangePage(const QString &key, bool saveToHistory);

protected:
    // The folder the user picks for the videos (empty: cancelled).
    virtual QString askVideoFolder();

private slots:
    void switchRememberMe();
    void onClickParcourir();
    void switchEnableProxy();
    void switchEnableAuthentification();
    void saveConfig();
    void loadConfig();
    void showConfirmation();
    void switchNotificationEnabled();
    void disableNotifications(bool enabled);
    void onNotificationTypeChanged(int index);
    void onNotificationPositionChanged(int index);
    void switchNotificationActivated();
    void onClickTestNotification();
    void onLanguageChanged(int index);
    void onClickImport();
    QString sizeToString(qint64 size);

    void launchUpdate();
    void onSuccessRequest(QString txt);
    void onErrorRequest(QNetworkReply::NetworkError error, QString txt);
    void onProgressDownload(qint64 received, qint64 total);
    void onErrorDownload(QNetworkReply::NetworkError error, QString txt);
    void onSuccessDownload();
    void onClickInstall();

private:
    void setMaskBits(int bits, bool on);
    void showUpdateFailed();

    Ui::ZMVPageConfiguration *ui;
    QWidget *m_parentWidget;
    ZMVLoadingFrame *loadingFrame = nullptr;
    ZMVHTTPRequest *request = nullptr;
    bool checkingUpdate = false;
    bool downloadingUpdate = false;
    ZMVDownloader *downloader = nullptr;
    QString installerPath;
};
