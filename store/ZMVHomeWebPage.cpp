#include "ZMVHomeWebPage.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QWebEngineSettings>

namespace {
void restrictSettings(QWebEngineSettings *settings)
{
    // Links of other schemes (mail, the program's own...) are never handed
    // to the desktop behind our back, and no script opens windows.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
}
} // namespace

ZMVHomeWebPage::ZMVHomeWebPage(QObject *parent) : QWebEnginePage(parent)
{
    restrictSettings(settings());
    connect(this, &QWebEnginePage::loadingChanged, this, &ZMVHomeWebPage::onLoadingChanged);
    // The engine takes the program's proxy, but asks for its credentials.
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
                const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
                if (proxy.type() != QNetworkProxy::NoProxy && proxy.hostName() == proxyHost
                    && !proxy.user().isEmpty()) {
                    authenticator->setUser(proxy.user());
                    authenticator->setPassword(proxy.password());
                }
            });
}

ZMVHomeWebPage::ZMVHomeWebPage(ZMVHomeWebPage *opener) : QWebEnginePage(opener), m_opener(opener)
{
    restrictSettings(settings());
}

void ZMVHomeWebPage::setAllowedOrigin(const QUrl &address)
{
    m_origin = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                | QUrl::RemoveUserInfo);
}

QUrl ZMVHomeWebPage::allowedOrigin() const
{
    return m_origin;
}

bool ZMVHomeWebPage::isAllowed(const QUrl &url) const
{
    if (!m_origin.isValid() || m_origin.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int originDefault = m_origin.scheme().toLower() == QLatin1String("https") ? 443 : 80;
    return scheme == m_origin.scheme().toLower()
        && url.host().compare(m_origin.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort) == m_origin.port(originDefault);
}

bool ZMVHomeWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (m_opener) {
        ZMVHomeWebPage *opener = m_opener;
        m_opener = nullptr;
        deleteLater();
        emit opener->linkClicked(url);
        return false;
    }
    bool accepted = false;
    if (type == NavigationTypeLinkClicked && isMainFrame)
        emit linkClicked(url);
    else
        accepted = isAllowed(url);
    if (!accepted && isMainFrame)
        m_refused = url;
    return accepted;
}

QWebEnginePage *ZMVHomeWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    return new ZMVHomeWebPage(this);
}

void ZMVHomeWebPage::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    const bool ended = info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
    if (!m_refused.isEmpty() && info.url() == m_refused) {
        if (ended)
            m_refused.clear();
        return;
    }
    // Addresses of other sites or schemes never load here (the engine may
    // still report them, e.g. a mail link it refused on its own).
    if (!isAllowed(info.url()))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = info.url();
        emit contentLoadStarted();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
        m_loading.clear();
        const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                            && info.errorCode() >= 400;
        emit contentLoadFinished(!httpError);
        break;
    }
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_loading.clear();
        emit contentLoadFinished(false);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A load replaced by a newer one ends without a word; a load stopped
        // for good is a failed one.
        if (info.url() == m_loading) {
            m_loading.clear();
            emit contentLoadFinished(false);
        }
        break;
    }
}
