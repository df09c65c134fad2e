#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

// The web page behind the home page's view. Only pages of the store's own
// site load inside the view: the program's own loads and the redirects the
// site answers them with (to https, to or from "www."). Every link the user
// clicks is handed out through linkClicked instead of being opened here, also
// a link that asks for a new window; a navigation that no user input started
// (a script changing the address) and a form sent from the page go nowhere.
class ZMVHomeWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit ZMVHomeWebPage(QObject *parent = nullptr);

    // Pages of this address's site may load inside the view.
    void setAllowedOrigin(const QUrl &address);
    QUrl allowedOrigin() const;

    // Whether an address belongs to the allowed site: the same host, give or
    // take a leading "www.", over http or https (never down from https).
    bool isAllowed(const QUrl &url) const;

    // A click or a key press of the user on the view: links followed shortly
    // after it are the user's.
    void noteUserInput();

signals:
    void linkClicked(const QUrl &url);
    // The loads of the content, without the navigations refused here (the
    // engine reports those as loads that start and then fail). A reply with
    // an HTTP error status, a load redirected out of the site (to another
    // site or another scheme), any load the engine stops and a load that
    // goes without progress for the program's request time limit (it is
    // then stopped) are failed loads.
    void contentLoadStarted();
    void contentLoadFinished(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private slots:
    void onLoadingChanged(const QWebEngineLoadingInfo &info);

private:
    // A page made for a link that asks for a new window: its first
    // navigation goes to the opener as a clicked link, then it goes away.
    explicit ZMVHomeWebPage(ZMVHomeWebPage *opener);

    bool userJustActed() const;
    void beginContentLoad(const QUrl &url);
    void endContentLoad(bool ok);
    void restartTimeLimit();
    void onTimeLimit();

    QPointer<ZMVHomeWebPage> m_opener;
    QUrl m_origin;
    QUrl m_refused;   // the last main-frame navigation refused
    QUrl m_loading;   // the content load under way (its latest address)
    QUrl m_accepted; // the last main-frame navigation accepted
    QElapsedTimer m_lastInput;
    QTimer m_timeLimit; // runs while a content load goes on
    int m_progress = 0;
};
