#pragma once
#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

// The web page behind the home page's view. Only pages of the store's own
// site (same scheme, host and port as the allowed address) load inside the
// view; every link the user follows is handed out through linkClicked
// instead of being opened here, also a link that asks for a new window.
class ZMVHomeWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit ZMVHomeWebPage(QObject *parent = nullptr);

    // Pages of this address's origin may load inside the view.
    void setAllowedOrigin(const QUrl &address);
    QUrl allowedOrigin() const;

    // Whether an address belongs to the allowed origin.
    bool isAllowed(const QUrl &url) const;

signals:
    void linkClicked(const QUrl &url);
    // The loads of the content, without the navigations refused here (the
    // engine reports those as loads that start and then fail). A reply with
    // an HTTP error status is a failed load.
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

    QPointer<ZMVHomeWebPage> m_opener;
    QUrl m_origin;
    QUrl m_refused;   // the last main-frame navigation refused
    QUrl m_loading;   // the content load under way
};
