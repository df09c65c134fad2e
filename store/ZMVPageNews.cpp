#include "ZMVPageNews.h"
#include "ui_ZMVPageNews.h"

ZMVPageNews::ZMVPageNews(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageNews), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageNews::~ZMVPageNews()
{
    delete ui;
}

QString ZMVPageNews::title()
{
    return tr("Nouveautés");
}

QString ZMVPageNews::key()
{
    return QStringLiteral("news");
}

QWidget *ZMVPageNews::parentPage()
{
    return m_parentPage;
}

void ZMVPageNews::refresh()
{
}
