#include "ZMVDatabaseDamageNotice.h"
#include "ui_UIDatabaseDamagedDialog.h"

#include "ZMVDatabaseMonitor.h"
#include "ZMVDialog.h"

ZMVDatabaseDamageNotice::ZMVDatabaseDamageNotice(QWidget *window)
    : QObject(window), m_window(window)
{
    connect(ZMVDatabaseMonitor::instance(), &ZMVDatabaseMonitor::damaged, this,
            &ZMVDatabaseDamageNotice::onDamaged);
}

void ZMVDatabaseDamageNotice::onDamaged()
{
    if (m_popup)
        return;
    // Not modal: whatever the user was doing goes on, and the statements that
    // meet the damage fail without harm.
    m_popup = new ZMVDialog(m_window);
    m_popup->setAttribute(Qt::WA_DeleteOnClose);
    m_popup->setBackgroundWidget(m_window);
    auto *content = new QWidget;
    Ui::UIDatabaseDamagedDialog form;
    form.setupUi(content);
    m_popup->addWidget(content);
    m_popup->showDialog(false, false);
}
