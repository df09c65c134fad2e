#pragma once
#include <QVariantMap>
#include <QWidget>
#include "IZMVPage.h"

class QLabel;

namespace Ui {
class ZMVPageContact;
}

// Contact page: the support's telephone line and hours, and a message box
// whose message goes to the support through the offline send queue, with the
// user's e-mail address, a description of the client and of the system, the
// time and the user's store id.
class ZMVPageContact : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageContact(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageContact() override;

    void setParentPage(QWidget *parent);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private slots:
    void onClickSend();
    void appendWindowsConfig(QString &config);
    void appendMacConfig(QString &config);
    void appendLinuxConfig(QString &config);

private:
    // The form fields of one support message for the signed-in user.
    QVariantMap messageFields(const QString &message);
    // "DesktopPlayer: v<version> / OS: ..." for this computer.
    QString clientConfig();

    Ui::ZMVPageContact *ui;
    QWidget *m_parentPage;
    QLabel *emptyNotice = nullptr;
};
