#include "ZMVHomeWebPage.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QWebEngineSettings>
#include "ZMVPaths.h"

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
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &ZMVHomeWebPage::onTimeLimit);
    connect(this, &QWebEnginePage::loadProgress, this, [this](int progress) {
        // Something arrived: the time limit counts afresh.
        if (!m_loading.isEmpty() && progress > m_progress) {
            m_progress = progress;
            restartTimeLimit();
        }
    });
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

namespace {
QString siteHost(const QUrl &url)
{
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// A user's click reaches the page a moment after the input event.
const qint64 UserInputWindowMs = 2000;
} // namespace

bool ZMVHomeWebPage::isAllowed(const QUrl &url) const
{
    if (!m_origin.isValid() || m_origin.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString originScheme = m_origin.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (originScheme == QLatin1String("https") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty() && siteHost(url) == siteHost(m_origin);
}

void ZMVHomeWebPage::noteUserInput()
{
    m_lastInput.start();
}

bool ZMVHomeWebPage::userJustActed() const
{
    return m_lastInput.isValid() && m_lastInput.elapsed() <= UserInputWindowMs;
}

void ZMVHomeWebPage::endContentLoad(bool ok)
{
    if (m_loading.isEmpty())
        return;
    m_loading.clear();
    m_timeLimit.stop();
    emit contentLoadFinished(ok);
}

void ZMVHomeWebPage::beginContentLoad(const QUrl &url)
{
    // A load that replaces the one under way goes on as the same content load.
    const bool running = !m_loading.isEmpty();
    m_loading = url;
    m_progress = 0;
    restartTimeLimit();
    if (!running)
        emit contentLoadStarted();
}

// The same limit as every request of the program: a site that takes the
// connection and never answers must not keep the load going for as long as
// it holds it.
void ZMVHomeWebPage::restartTimeLimit() { m_timeLimit.start(requestTimeoutMs()); }

void ZMVHomeWebPage::onTimeLimit()
{
    if (m_loading.isEmpty())
        return;
    // The engine lets the connection go, so that the next load asks anew.
    triggerAction(QWebEnginePage::Stop);
    endContentLoad(false);
}

bool ZMVHomeWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (m_opener) {
        ZMVHomeWebPage *opener = m_opener;
        m_opener = nullptr;
        deleteLater();
        if (opener->userJustActed())
            emit opener->linkClicked(url);
        return false;
    }
    if (!isMainFrame) {
        // Frames inside the content: only from the store's site.
        return type != NavigationTypeFormSubmitted && isAllowed(url);
    }

    bool accepted = false;
    switch (type) {
    case NavigationTypeTyped:
    case NavigationTypeReload:
        // The program's own loads: the content load starts here. The engine
        // does not report every start (not one that follows a load it was
        // told to stop while it still showed an earlier page).
        accepted = isAllowed(url);
        if (accepted)
            beginContentLoad(url);
        break;
    case NavigationTypeRedirect:
        // The site moving its page (to https, to or from "www.") while the
        // content loads; a script changing the address later is no load.
        accepted = !m_loading.isEmpty() && isAllowed(url);
        if (accepted) {
            m_loading = url;
            restartTimeLimit();
        } else {
            // Nothing more comes for this load: it ends here, as a failure.
            QMetaObject::invokeMethod(this, [this] { endContentLoad(false); }, Qt::QueuedConnection);
        }
        break;
    case NavigationTypeLinkClicked:
        // Scripts navigate as links do: only the user's clicks leave.
        if (userJustActed())
            emit linkClicked(url);
        break;
    default:
        // Forms, history, anything else: never inside the view.
        break;
    }
    if (accepted)
        m_accepted = url;
    else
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
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Content loads start with the program's own navigations, above.
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
        const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                            && info.errorCode() >= 400;
        endContentLoad(!httpError);
        break;
    }
    case QWebEngineLoadingInfo::LoadFailedStatus:
        endContentLoad(false);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A load of the site replaced by a newer one ends without a word.
        // Any other stop ends the content load as a failure, whatever the
        // address: the engine also stops, without asking, a redirect of the
        // site to another scheme ("mailto:", the program's own, one it does
        // not know), and reports it under that new address.
        if (isAllowed(info.url()) && info.url() != m_accepted)
            return;
        endContentLoad(false);
        break;
    }
}
