#pragma once
#include <QString>
#include <QWidget>

class QPushButton;
namespace Ui { class ZMVPaginationWidget; }

// Page-number bar under the long lists: first, previous, up to seven numbered
// buttons, next and last. The list tells it how many items there are and how
// many go on a page; the bar answers every page change with changePage(first,
// last), the 0-based inclusive indexes of the items to show.
class ZMVPaginationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZMVPaginationWidget(QWidget *parent = nullptr);
    ~ZMVPaginationWidget() override;

    void setItemCount(int count);
    void setItemsPerPage(int count);
    int currentPage() const;
    int itemsPerPage() const;
    int pageCount() const;

    void refresh(int page);
    void setCurrentPage(int page);
    void disable();
    void enable();

signals:
    void changePage(int first, int last);

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

private slots:
    void onClickPageNumber();

private:
    static constexpr int kNumberButtons = 7;

    void placeNumbers();
    void highlight(QPushButton *button);
    void setNormalLook(QPushButton *button, int page);
    void setBeyondLook(QPushButton *button, int page);
    void setArrowActive(QPushButton *button, const QString &style, bool active);
    void emitRange();

    Ui::ZMVPaginationWidget *ui;
    int m_itemCount = 0;
    int m_itemsPerPage = 0;
    int m_currentPage = 0;
    int m_pageCount = 0;
    int m_firstShownPage = 0;
    int m_numberCount = kNumberButtons;
    int m_numberWidth = 30;
    QPushButton *m_numbers[kNumberButtons] = {};
    QPushButton *m_highlighted = nullptr;
    QString m_firstStyle;
    QString m_lastStyle;
    QString m_nextStyle;
    QString m_previousStyle;
};
