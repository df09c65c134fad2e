/*
 * Declares the new-courses page, which supplies the titles, the form and the display step to the
 * list handling of ZMVPageTops.
 */
#pragma once
#include "IZMVPage.h"
#include "ZMVPageTops.h"

class ZMVPaginationWidget;
namespace Ui { class ZMVPageTopMonth; }

// The newest courses of the store.
class ZMVPageNews : public ZMVPageTops, public IZMVPage
{
    Q_OBJECT
public:
    explicit ZMVPageNews(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVPageNews() override;

    QString title() override;
    QString key() override;
    QWidget *parentPage() override;
    void refresh() override;

    void gotoDownloads() override;
    void showEmpty() override;
    void hideEmpty() override;
    void display() override;
    // Borrowed pointer: the destructor deletes the form.
    Ui::ZMVPageTopMonth *form() const { return ui; }


signals:
    void onChangePage(const QString &key, bool saveToHistory);

private:
    Ui::ZMVPageTopMonth *ui;
    // Set once from the constructor's parent; the class has no setter for it.
    QWidget *m_parentPage;
};
