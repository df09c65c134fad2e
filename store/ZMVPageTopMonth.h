/*
 * Declares the page for the "top" list, joining the shared list handling of ZMVPageTops to the
 * page interface the program navigates by.
 */
#pragma once
#include "IZMVPage.h"
#include "ZMVPageTops.h"

class ZMVPaginationWidget;
namespace Ui { class ZMVPageTopMonth; }

// Top courses of the month.
class ZMVPageTopMonth : public ZMVPageTops, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageTopMonth(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageTopMonth() override;

    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

    void gotoDownloads() override;
    void showEmpty() override;
    void hideEmpty() override;
    void display() override;
    Ui::ZMVPageTopMonth *form() const { return ui; }


signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    // Owned here and deleted by the destructor; the base class keeps a second pointer to it in
    // listForm.
    Ui::ZMVPageTopMonth *ui;
    QWidget *m_parentPage;
};
