/*
 * Shows the contact form and turns a typed message into a queued request. A click on the send
 * button runs onClickSend, which refuses blank text, has messageFields join the user id, the text
 * and the clientConfig line, and hands the result to ZMVAsynchronousSender. The box is then
 * cleared and a confirmation dialog opens, without waiting for any delivery. The constructor and
 * the click handler share the notice label.
 */
#include "ZMVPageContact.h"
#include "ui_UISentMessageDialog.h"
#include "ui_ZMVPageContact.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSysInfo>
#include "ZMVAsynchronousSender.h"
#include "ZMVContactMessage.h"
#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVMainWindow.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

namespace {
const char *const kClientVersion = "2.0.9.1";

// The word of a Windows version in the support's configuration text.
QString windowsVersionWord(const QString &productVersion)
{
    // Only an exact match passes: "7" stays "7", while "8.1" gives an empty string, so the
    // configuration text then ends after "Windows ".
    static const QStringList known = { QStringLiteral("NT"), QStringLiteral("2000"), QStringLiteral("XP"),
                                       QStringLiteral("2003"), QStringLiteral("Vista"), QStringLiteral("7"),
                                       QStringLiteral("8") };
    return known.contains(productVersion) ? productVersion : QString();
}
} // namespace

ZMVPageContact::ZMVPageContact(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageContact), m_parentPage(parent)
{
    ui->setupUi(this);
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    ui->title_2->setText(tr("Tel. : ") + serviceSetting(QStringLiteral("supportPhone")).toString());
    connect(ui->button, &QPushButton::clicked, this, &ZMVPageContact::onClickSend);

    // Says why "ENVOYER" sent nothing; goes as soon as the user types.
    emptyNotice = new QLabel(tr("Écrivez votre message avant de l'envoyer."), ui->widget);
    emptyNotice->setObjectName(QStringLiteral("emptyNotice"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    emptyNotice->setFont(font);
    emptyNotice->setStyleSheet(QStringLiteral("color: #c14278;"));
    emptyNotice->hide();
    // Index 0 places the notice ahead of the row's existing items.
    ui->horizontalLayout_3->insertWidget(0, emptyNotice);
    connect(ui->message, &QPlainTextEdit::textChanged, emptyNotice, &QWidget::hide);
}

ZMVPageContact::~ZMVPageContact()
{
    // Frees only the struct of pointers; the widgets are children of the page and go with it.
    delete ui;
}

QString ZMVPageContact::title()
{
    return tr("Contacter le support");
}

QString ZMVPageContact::key()
{
    return QStringLiteral("support");
}

QWidget *ZMVPageContact::parentPage()
{
    return m_parentPage;
}

void ZMVPageContact::refresh()
{
}

void ZMVPageContact::setParentPage(QWidget *parent)
{
    // Changes only what parentPage() returns; the widget keeps its Qt parent.
    m_parentPage = parent;
}

void ZMVPageContact::appendWindowsConfig(QString &config)
{
    config += QStringLiteral(" / OS: Windows ") + windowsVersionWord(QSysInfo::productVersion());
}

void ZMVPageContact::appendMacConfig(QString &config)
{
    config += QStringLiteral(" / OS: ") + QSysInfo::prettyProductName();
}

// Other systems: their own name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
void ZMVPageContact::appendLinuxConfig(QString &config)
{
    config += QStringLiteral(" / OS: ") + QSysInfo::prettyProductName();
}

QString ZMVPageContact::clientConfig()
{
    QString config = QStringLiteral("DesktopPlayer: v") + QLatin1String(kClientVersion);
    const QString type = QSysInfo::productType();
    // Qt reports macOS as "macos" or "osx" depending on its version, hence both tests below; any
    // other system takes the last branch.
    if (type == QLatin1String("windows"))
        appendWindowsConfig(config);
    else if (type == QLatin1String("macos") || type == QLatin1String("osx"))
        appendMacConfig(config);
    else
        appendLinuxConfig(config);
    return config;
}

QVariantMap ZMVPageContact::messageFields(const QString &message)
{
    return ZMVContactMessage::fields(ZMVPurchaseVideoManager::currentUserId(), message, clientConfig());
}

void ZMVPageContact::onClickSend()
{
    // Trimming makes a message of spaces or line breaks count as empty, and also strips them from
    // the ends of what is sent.
    const QString message = ui->message->toPlainText().trimmed();
    if (message.isEmpty()) {
        emptyNotice->show();
        ui->message->setFocus();
        return;
    }
    emptyNotice->hide();

    ZMVAsynchronousSender::enqueue(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerSupport")),
                                   messageFields(message));
    ui->message->clear();

    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    auto *content = new QWidget;
    Ui::UISentMessageDialog form;
    form.setupUi(content);
    dialog.addWidget(content);
    dialog.showDialog(false, true);
}
