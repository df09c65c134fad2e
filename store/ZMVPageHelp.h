#pragma once
#include <QNetworkReply>
#include <QPointer>
#include <QWidget>
#include "IZMVPage.h"
#include "ZMVLoadingFrame.h"

namespace Ui {
class ZMVPageHelp;
}
class ZMVHTTPRequest;

// Help page: the store's frequently asked questions, one folding widget per
// question, and a plaque that leads to the contact page. The last list the
// web service gave is kept in the table `faq`, so the page also works offline.
class ZMVPageHelp : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageHelp(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageHelp() override;

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private slots:
    void updateQuestions();
    void onClickSupport();
    void onSuccessRequest(QString txt);
    void onErrorRequest(QNetworkReply::NetworkError error, QString txt);

private:
    void requestQuestions();
    void stopLoading();
    static bool isOnline();

    Ui::ZMVPageHelp *ui;
    QWidget *m_parentPage;
    ZMVHTTPRequest *m_request = nullptr;
    QPointer<ZMVLoadingFrame> m_loadingFrame;
    bool m_loaded = false;
};
