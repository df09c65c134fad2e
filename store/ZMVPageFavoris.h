/*
 * Declares the favourites page on top of the list handling of ZMVPageTops, adding pagination and a
 * count of its own.
 */
#pragma once
#include "IZMVPage.h"
#include "ZMVPageTops.h"

class ZMVPaginationWidget;
namespace Ui { class ZMVPageTopMonth; }

// The user's favourite courses, ten per page, each with a removal button.
class ZMVPageFavoris : public ZMVPageTops, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageFavoris(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageFavoris() override;

    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

    void gotoDownloads() override;
    void showEmpty() override;
    void hideEmpty() override;
    void display() override;
    // The page keeps ownership and deletes the form in its destructor.
    Ui::ZMVPageTopMonth *form() const { return ui; }
    // Null until the first display() creates the bar.
    ZMVPaginationWidget *pagination() const { return paginationBar; }

    void startLoading() override;
    void removeMivo(ZMVMivo course) override;

private slots:
    void onChangeFavePage(int first, int last);

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageTopMonth *ui;
    QWidget *m_parentPage;
    ZMVPaginationWidget *paginationBar = nullptr;
    // Size of courseList at the last display or removal; zero lets startLoading through.
    int favouriteCount = 0;
};
