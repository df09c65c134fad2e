#pragma once
#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>
#include "IZMVPage.h"

namespace Ui {
class ZMVPageHome;
class UIConnection;
}
class ZMVHomeWebPage;
class ZMVLoadingFrame;

// Home page of the store: the store's desktop home page in a web view, in the
// interface language, with the narrow ("inline") template while the page is
// narrow. Links never open inside the view: the promotions and new-course
// markers open the program's own pages, every other web link goes to the
// desktop's browser. Offline or after a failed load the offline notice shows.
class ZMVPageHome : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageHome(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageHome() override;

    // The address of the content with the normal or the inline template.
    static QString contentAddress(bool wide);

public slots:
    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

    bool eventFilter(QObject *object, QEvent *event) override;
    void moveErrorConnectionWidget();
    void onLoadFinished(bool ok);
    void onLoadStarted();
    void onLinkClicked(const QUrl &url);

signals:
    void onChangePage(const QString &key, bool saveToHistory);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onContentsSizeChanged();

private:
    void createWebPage();
    void loadContent(bool wide);
    static bool isOnline();
    void watchWheel(QObject *object);
    void fitViewToContents(bool restart);
    void applyViewHeight(int contentHeight);

    Ui::ZMVPageHome *ui;
    Ui::UIConnection *m_noticeUi;
    QWidget *m_parentPage;
    bool loadedOk = false;
    QWidget *connectionPanel = nullptr;
    ZMVLoadingFrame *loadingFrame = nullptr;
    bool wideTemplate = true;
    int inlineThreshold = 0;
    ZMVHomeWebPage *m_webPage = nullptr;
    int m_contentHeight = 0;   // the document's own height, last measured
    int m_fitSteps = 0;        // content-driven fits in quick succession
    QElapsedTimer m_fitClock;
    static constexpr int kMaxFitSteps = 8;
};
