#pragma once
#include <QDialog>
#include <QNetworkReply>
#include <QTimer>
#include <functional>

#include "ZMVSignInService.h"

class ZMVLoadingFrame;
class ZMVSignInService;

namespace Ui {
class ZMVAuthentificationDialog;
}

// The first window a user sees: a frameless panel that fades in and holds the
// sign-in and account-creation forms, the remember-me box and the proxy
// settings. The sign-in service behind it sends the requests and keeps the
// users and remembered credentials; the dialog shows what it reports.
class ZMVAuthentificationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVAuthentificationDialog(QWidget *parent = nullptr,
                                       Qt::WindowFlags f = Qt::FramelessWindowHint);
    ~ZMVAuthentificationDialog() override;

    bool isAuthenticated() const;
    bool isOnline() const;
    int errorKind() const { return m_errorKind; }
    bool isCreationMode() const { return m_creationMode; }

    // Starts fading in (true) or out (false); fully transparent, it closes.
    void fade(bool in);

    // The keyboard's Caps Lock state. The platform is asked unless a provider
    // was set (an empty provider gives the platform back).
    static void setCapsLockProvider(std::function<bool()> provider);
    static bool isCapsLockOn();

    // Opens an http or https address in the desktop's browser; anything else
    // is refused.
    static bool openInBrowser(const QString &address);

public slots:
    void onAuthenticateClicked();
    void onReturnPressed();
    void onRememberMeClicked(bool checked = false);
    void onSuccessRequest(QString response);
    void onErrorRequest(QNetworkReply::NetworkError error, QString errorText);
    void onSuccessRequestCreation(QString response);
    void onErrorRequestCreation(QNetworkReply::NetworkError error, QString errorText);
    bool isEmailProhibited(const QString &email) const;
    void appendSystemConfig(QString &address) const;

    void onClose();
    void onTimerUpdate();
    void onClickForgot();
    void onConditionsClicked();
    void onClickCreate();
    void onLanguageChanged(int index);
    void changeLanguage(int index);
    void initDatabase();
    void restoreIds();
    void saveLang();
    void setErrorMessage(const QString &text, const QString &desc);
    void adjustSize();
    void disableInterface(bool val);
    void updateCapsLock();
    void switchGroupParameters();
    void switchEnableProxy();
    void switchEnableAuthentification();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showError(int kind, const QString &text, const QString &desc);
    void endAttempt();
    void onSignInFailed(int kind, const QString &title, const QString &description);
    void onAccountCreated(const QString &pseudo, const QString &password);
    ZMVSignInForm signInForm() const;
    ZMVProxySettings proxySettings() const;
    void applyModeTexts();
    int errorPanelHeight() const;
    // One of the five fields whose Return presses the main button.
    bool isFormField(const QWidget *widget) const;

    Ui::ZMVAuthentificationDialog *ui;
    ZMVSignInService *m_service = nullptr;
    int m_errorKind = 0;
    QPoint m_pressPosition;
    bool m_dragging = false;
    QTimer *m_fadeTimer = nullptr;
    bool m_fadeIn = false;
    bool m_fadedOut = false;
    // Window opacity is stored in 1/255 steps: the fade keeps its own value.
    double m_opacity = 0.0;
    ZMVLoadingFrame *m_loading = nullptr;
    bool m_creationMode = false;
};
