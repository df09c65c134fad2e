#include "ZMVPageHome.h"
#include "ui_UIConnection.h"
#include "ui_ZMVPageHome.h"

#include <QApplication>
#include <QChildEvent>
#include <QDesktopServices>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QtMath>
#include "ZMVHomeWebPage.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPurchaseVideoManager.h"

ZMVPageHome::ZMVPageHome(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageHome), m_noticeUi(new Ui::UIConnection), m_parentPage(parent)
{
    ui->setupUi(this);

    loadingFrame = new ZMVLoadingFrame(this);

    connectionPanel = new QWidget(this);
    connectionPanel->setObjectName(QStringLiteral("connectionPanel"));
    connectionPanel->hide();
    m_noticeUi->setupUi(connectionPanel);
    connectionPanel->adjustSize();
    moveErrorConnectionWidget();

    ui->webView->setContextMenuPolicy(Qt::NoContextMenu);
    watchWheel(ui->webView);
    // A shown view starts the web engine: it stays hidden until the first load.
    ui->webView->hide();

    if (isOnline())
        loadContent(true);
    else
        connectionPanel->show();

    inlineThreshold = width() - 20;
}

ZMVPageHome::~ZMVPageHome()
{
    delete m_noticeUi;
    delete ui;
}

QString ZMVPageHome::title()
{
    return tr("Accueil");
}

QString ZMVPageHome::key()
{
    return QStringLiteral("accueil");
}

QWidget *ZMVPageHome::parentPage()
{
    return m_parentPage;
}

void ZMVPageHome::refresh()
{
    // Retries only after a failure (or an offline start), never during a load.
    if (isOnline() && !loadedOk && loadingFrame->isHidden())
        loadContent(true);
}

QString ZMVPageHome::contentAddress(bool wide)
{
    return homeUrl() + (wide ? QStringLiteral("?lang=") : QStringLiteral("?tpl=inline&lang="))
        + interfaceLocale();
}

bool ZMVPageHome::isOnline()
{
    return ZMVPurchaseVideoManager::instance()->isOnline();
}

// The web engine starts with the first load: a page that stays offline never
// starts it (nor does the hidden view).
void ZMVPageHome::createWebPage()
{
    if (m_webPage)
        return;
    m_webPage = new ZMVHomeWebPage(this);
    ui->webView->setPage(m_webPage);
    ui->webView->show();
    if (QWidget *proxy = ui->webView->focusProxy())
        watchWheel(proxy);
    for (QObject *child : ui->webView->children())
        watchWheel(child);

    connect(m_webPage, &ZMVHomeWebPage::contentLoadStarted, this, &ZMVPageHome::onLoadStarted);
    connect(m_webPage, &ZMVHomeWebPage::contentLoadFinished, this, &ZMVPageHome::onLoadFinished);
    connect(m_webPage, &ZMVHomeWebPage::linkClicked, this, &ZMVPageHome::onLinkClicked);
    connect(m_webPage, &QWebEnginePage::contentsSizeChanged, this, &ZMVPageHome::onContentsSizeChanged);
}

void ZMVPageHome::loadContent(bool wide)
{
    createWebPage();
    const QUrl address(contentAddress(wide));
    m_webPage->setAllowedOrigin(address);
    m_webPage->load(address);
}

// The web view renders into a child widget of its own; the wheel over the
// content scrolls the page's scroll area, since the view is as tall as the
// content and has nothing to scroll itself.
void ZMVPageHome::watchWheel(QObject *object)
{
    if (object)
        object->installEventFilter(this);
}

bool ZMVPageHome::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && object == ui->webView) {
        watchWheel(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = ui->scrollArea->verticalScrollBar();
        const QPointF local = bar->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source());
        QApplication::sendEvent(bar, &forwarded);
        return true;
    }
    return QWidget::eventFilter(object, event);
}

void ZMVPageHome::moveErrorConnectionWidget()
{
    connectionPanel->move((width() - connectionPanel->width()) / 2, (height() - connectionPanel->height()) / 2);
}

void ZMVPageHome::onLoadStarted()
{
    loadingFrame->start();
    connectionPanel->hide();
}

void ZMVPageHome::onLoadFinished(bool ok)
{
    loadingFrame->stop();
    loadedOk = ok;
    connectionPanel->setVisible(!ok);
    ui->webView->setVisible(ok);
    if (ok)
        fitViewToContents();
}

// The content's height settles after the load (pictures, fonts): the view
// keeps the content's whole height so that the scroll area scrolls it.
void ZMVPageHome::onContentsSizeChanged()
{
    if (loadedOk)
        fitViewToContents();
}

// The view takes the scroll area's visible width (the scroll bar's place
// left out, so no content hides under it) and the content's whole height.
void ZMVPageHome::fitViewToContents()
{
    const int height = m_webPage ? qMax(qCeil(m_webPage->contentsSize().height()), 1) : 1;
    const QSize size(ui->scrollArea->viewport()->width(), height);
    if (ui->webView->minimumSize() != size || ui->webView->maximumSize() != size)
        ui->webView->setFixedSize(size);
}

void ZMVPageHome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    moveErrorConnectionWidget();
    if (loadedOk)
        fitViewToContents();

    if (width() < inlineThreshold && wideTemplate) {
        if (isOnline())
            loadContent(false);
        wideTemplate = false;
    } else if (width() >= inlineThreshold && !wideTemplate) {
        if (isOnline())
            loadContent(true);
        wideTemplate = true;
    }
}

void ZMVPageHome::onLinkClicked(const QUrl &url)
{
    const QString text = url.toString();
    if (text.contains(QLatin1String("ALL_PROMO"))) {
        emit onChangePage(QStringLiteral("promo"), true);
        return;
    }
    if (text.contains(QLatin1String("ALL_NEW"))) {
        emit onChangePage(QStringLiteral("news"), true);
        return;
    }
    // Only web addresses go to the browser.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}
