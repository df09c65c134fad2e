/*
 * Declares the promotions page, which adds pagination and a countdown timer to the list handling
 * of ZMVPageTops.
 */
#pragma once
#include <QTimer>
#include "IZMVPage.h"
#include "ZMVPageTops.h"

class ZMVPaginationWidget;
namespace Ui { class ZMVPageTopMonth; }

// Courses currently on promotion, ten per page, each with the time left.
class ZMVPagePromo : public ZMVPageTops, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPagePromo(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPagePromo() override;

    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

    void gotoDownloads() override;
    void showEmpty() override;
    void hideEmpty() override;
    void display() override;
    Ui::ZMVPageTopMonth *form() const { return ui; }
    // Null until the first display() creates the bar.
    ZMVPaginationWidget *pagination() const { return paginationBar; }

    // Updates only rows that are visible, so it does nothing while the page is hidden.
    void refreshCountdowns();
    // Points at a member of the page: it must not be deleted or used after the page is gone.
    QTimer *timer() { return &countdownTimer; }

private slots:
    void onTimeout();
    void onChangePromoPage(int first, int last);

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageTopMonth *ui;
    QWidget *m_parentPage;
    QTimer countdownTimer;
    ZMVPaginationWidget *paginationBar = nullptr;
};
