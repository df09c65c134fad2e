#include "ZMVPageHome.h"
#include "ui_UIConnection.h"
#include "ui_ZMVPageHome.h"
#include "ZMVWebLink.h"

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWebEngineScript>
#include <QScrollBar>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QtMath>
#include <utility>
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
    // The web page answers its pending script calls as it goes: with the
    // page already forgotten, they find nothing to size.
    if (ZMVHomeWebPage *webPage = std::exchange(m_webPage, nullptr)) {
        webPage->disconnect(this);
        delete webPage;
    }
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
    const QEvent::Type type = event->type();
    if (m_webPage
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::KeyPress))
        m_webPage->noteUserInput();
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
        fitViewToContents(true);
}

// The content's height settles after the load (pictures, fonts): the view
// follows it so that the page's scroll area scrolls the whole content.
void ZMVPageHome::onContentsSizeChanged()
{
    if (loadedOk)
        fitViewToContents(false);
}

// The view fills the scroll area and is as tall as the content when that is
// taller (then narrower by the scroll bar). The content's own height is read
// from the document, not from the engine's contents size, which is never
// smaller than the view itself: sized after that one, the view could only
// grow, or flip between two sizes for ever with a re-render each time.
// `restart`: a new load or a new page size; otherwise a change of the
// content, of which only a few in quick succession are followed, so that a
// page whose height follows the view's (vh units) cannot keep it resizing.
void ZMVPageHome::fitViewToContents(bool restart)
{
    if (!m_webPage)
        return;
    // Changes of the content far apart (pictures arriving) are all followed.
    if (restart || !m_fitClock.isValid() || m_fitClock.elapsed() > 1000)
        m_fitSteps = 0;
    if (m_fitSteps >= kMaxFitSteps)
        return;
    ++m_fitSteps;
    m_fitClock.start();
    applyViewHeight(m_contentHeight);
    static const QString measure = QStringLiteral(
        "(function() { var b = document.body; if (!b) return 0;"
        " var r = b.getBoundingClientRect(), s = getComputedStyle(b);"
        " return Math.ceil(r.bottom + window.scrollY + (parseFloat(s.marginBottom) || 0)); })()");
    const QPointer<ZMVPageHome> self(this);
    m_webPage->runJavaScript(measure, QWebEngineScript::ApplicationWorld, [self](const QVariant &value) {
        if (self && self->m_webPage && self->loadedOk) {
            self->m_contentHeight = qMax(0, value.toInt());
            self->applyViewHeight(self->m_contentHeight);
        }
    });
}

void ZMVPageHome::applyViewHeight(int contentHeight)
{
    const QRect area = ui->scrollArea->contentsRect();
    const int height = qMax(area.height(), contentHeight);
    const int bar = height > area.height() ? ui->scrollArea->verticalScrollBar()->sizeHint().width() : 0;
    const QSize size(qMax(1, area.width() - bar), qMax(1, height));
    if (ui->webView->minimumSize() != size || ui->webView->maximumSize() != size)
        ui->webView->setFixedSize(size);
}

void ZMVPageHome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    moveErrorConnectionWidget();
    if (loadedOk)
        fitViewToContents(true);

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
    ZMVWebLink::open(url);
}
