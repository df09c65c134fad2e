#include "ZMVPageHelp.h"
#include "ui_ZMVPageHelp.h"

#include "ZMVFaqCache.h"
#include "ZMVFaqWidget.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVLoadingFrame.h"
#include "ZMVMainWindow.h"
#include "ZMVPurchaseVideoManager.h"

ZMVPageHelp::ZMVPageHelp(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageHelp), m_parentPage(parent)
{
    ui->setupUi(this);
    // The busy indicator sits over the whole main window.
    QWidget *frameParent = ZMVMainWindow::instance();
    m_loadingFrame = new ZMVLoadingFrame(frameParent ? frameParent : this);
    m_loadingFrame->setOwnerWidget(this);
    ui->widgetPlaque->hide();

    m_request = new ZMVHTTPRequest(this);
    connect(m_request, &ZMVHTTPRequest::successRequest, this, &ZMVPageHelp::onSuccessRequest);
    connect(m_request, &ZMVHTTPRequest::errorRequest, this, &ZMVPageHelp::onErrorRequest);

    updateQuestions();
    if (isOnline())
        requestQuestions();

    connect(ui->buttonSupport, &QPushButton::clicked, this, &ZMVPageHelp::onClickSupport);
}

ZMVPageHelp::~ZMVPageHelp()
{
    // The indicator belongs to the main window, which may outlive the page.
    if (m_loadingFrame && m_loadingFrame->parent() != this)
        delete m_loadingFrame.data();
    delete ui;
}

QString ZMVPageHelp::title()
{
    return tr("Aide && Contact");
}

QString ZMVPageHelp::key()
{
    return QStringLiteral("help");
}

QWidget *ZMVPageHelp::parentPage()
{
    return m_parentPage;
}

void ZMVPageHelp::refresh()
{
    // After one good reply the list stays; a request never runs twice at once
    // (the indicator hides with the page, so whether it shows says nothing of
    // a running request).
    if (isOnline() && !m_loaded && (!m_loadingFrame || !m_loadingFrame->isRunning()))
        requestQuestions();
}

bool ZMVPageHelp::isOnline()
{
    return ZMVPurchaseVideoManager::instance()->isOnline();
}

void ZMVPageHelp::requestQuestions()
{
    m_request->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerFaq")));
    if (m_loadingFrame)
        m_loadingFrame->start();
}

void ZMVPageHelp::stopLoading()
{
    if (m_loadingFrame)
        m_loadingFrame->stop();
}

void ZMVPageHelp::onSuccessRequest(QString txt)
{
    ZMVJsonParser parser;
    parser.parse(txt);
    const QVariant status = parser.value(QStringLiteral("status"));
    const QVariant list = parser.value(QStringLiteral("q"));
    if (!status.isValid() || !list.isValid() || status.toString() != QLatin1String("OK")
        || list.typeId() != QMetaType::QVariantList) {
        stopLoading();
        return;
    }

    // The new list replaces the old one as a whole, or not at all.
    const bool stored = ZMVFaqCache::replace(list.toList());
    if (stored) {
        m_loaded = true;
        updateQuestions();
    }
    stopLoading();
}

void ZMVPageHelp::onErrorRequest(QNetworkReply::NetworkError error, QString txt)
{
    Q_UNUSED(error);
    Q_UNUSED(txt);
    stopLoading();
}

void ZMVPageHelp::updateQuestions()
{
    while (QLayoutItem *item = ui->layoutQuestions->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }

    const QList<QPair<QString, QString>> rows = ZMVFaqCache::entries(); // question, answer
    for (const auto &row : rows) {
        auto *faq = new ZMVFaqWidget(ui->scrollAreaWidgetContents);
        faq->setQuestion(row.first);
        faq->setAnswer(row.second);
        ui->layoutQuestions->addWidget(faq);
    }
    // The questions keep their own height, the room left stays below them.
    ui->layoutQuestions->addStretch(1);
    const int count = rows.size();
    ui->widgetPlaque->setVisible(count > 0);
}

void ZMVPageHelp::onClickSupport()
{
    emit onChangePage(QStringLiteral("support"), true);
}
