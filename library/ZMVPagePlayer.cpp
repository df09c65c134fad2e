#include "ZMVPagePlayer.h"
#include "ui_ZMVPagePlayer.h"

ZMVPagePlayer::ZMVPagePlayer(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPagePlayer), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPagePlayer::~ZMVPagePlayer()
{
    delete ui;
}

QString ZMVPagePlayer::title()
{
    return m_title.isEmpty() ? m_title : tr(m_title.toUtf8().constData());
}

QString ZMVPagePlayer::key()
{
    return QStringLiteral("player");
}

QWidget *ZMVPagePlayer::parentPage()
{
    return m_parentPage;
}

void ZMVPagePlayer::refresh()
{
}

void ZMVPagePlayer::setSoftware(uint softwareId)
{
    m_softwareId = softwareId;
}

void ZMVPagePlayer::setParentPage(QWidget *parent)
{
    m_parentPage = parent;
}

void ZMVPagePlayer::loadIfAny()
{
}

bool ZMVPagePlayer::isPlayable() const
{
    return true;
}

uint ZMVPagePlayer::currentVideoId() const
{
    return 0;
}

int ZMVPagePlayer::videoState() const
{
    return m_state;
}

void ZMVPagePlayer::onPlayClicked()
{
    m_state = (m_state == 0) ? 1 : 0;
}

void ZMVPagePlayer::saveVolume()
{
}

void ZMVPagePlayer::loadVolume()
{
}
