/*
 * Turns an item count and a page size into page buttons and reports the item range of each chosen
 * page. The counts are only stored by their setters; refresh() computes the pages, and every
 * accepted page then goes through placeNumbers() and emitRange(). The seven buttons form a window
 * over the pages starting at m_firstShownPage, and a click is translated back through that offset.
 * Pages are 0-based inside and shown 1-based.
 */
#include "ZMVPaginationWidget.h"
#include "ui_ZMVPaginationWidget.h"
#include <QFont>
#include <algorithm>
#include <QHBoxLayout>
#include <QPushButton>

ZMVPaginationWidget::ZMVPaginationWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ZMVPaginationWidget)
{
    ui->setupUi(this);

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    for (int i = 0; i < kNumberButtons; ++i) {
        QPushButton *button = new QPushButton(QString::number(i + 1), ui->numbers);
        button->setFont(font);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(m_numberWidth);
        setNormalLook(button, i);
        ui->horizontalLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this, &ZMVPaginationWidget::onClickPageNumber);
        m_numbers[i] = button;
    }
    // Seven buttons of 30 pixels plus 18 give 228.
    ui->numbers->setFixedWidth(m_numberCount * m_numberWidth + 18);
    highlight(m_numbers[0]);

    // Kept because setArrowActive() clears the sheet of an inactive arrow and needs the original
    // to restore it.
    m_firstStyle = ui->first->styleSheet();
    m_lastStyle = ui->last->styleSheet();
    m_previousStyle = ui->previous->styleSheet();
    m_nextStyle = ui->next->styleSheet();

    connect(ui->first, &QPushButton::clicked, this, &ZMVPaginationWidget::firstPage);
    connect(ui->last, &QPushButton::clicked, this, &ZMVPaginationWidget::lastPage);
    connect(ui->previous, &QPushButton::clicked, this, &ZMVPaginationWidget::previousPage);
    connect(ui->next, &QPushButton::clicked, this, &ZMVPaginationWidget::nextPage);
    // Stays hidden until refresh() finds at least two pages.
    hide();
}

ZMVPaginationWidget::~ZMVPaginationWidget()
{
    delete ui;
}

// Takes effect on the page count and buttons only at the next refresh().
void ZMVPaginationWidget::setItemCount(int count) { m_itemCount = count; }
void ZMVPaginationWidget::setItemsPerPage(int count) { m_itemsPerPage = count; }
int ZMVPaginationWidget::currentPage() const { return m_currentPage; }
int ZMVPaginationWidget::itemsPerPage() const { return m_itemsPerPage; }
int ZMVPaginationWidget::pageCount() const { return m_pageCount; }

// Recomputes the pages, sizes the bar and goes to the given page. A page past the end becomes the
// last one, which suits a list that has shrunk; a negative page leaves the current page as it was
// and emits nothing.
void ZMVPaginationWidget::refresh(int page)
{
    // A list without a page size (or without items) has no pages at all.
    if (m_itemsPerPage <= 0 || m_itemCount <= 0) {
        m_pageCount = 0;
    } else {
        // Rounds up: 45 items at 20 a page give 2 full pages and a third for the remaining 5.
        m_pageCount = m_itemCount / m_itemsPerPage;
        if (m_itemCount % m_itemsPerPage != 0)
            ++m_pageCount;
    }

    if (m_pageCount < m_numberCount) {
        // With 3 pages the bar is 3 * 30 + 18 = 108 pixels wide and shows only the first three
        // buttons.
        ui->numbers->setFixedWidth(m_pageCount * m_numberWidth + 18);
        for (int i = 0; i < kNumberButtons; ++i)
            m_numbers[i]->setVisible(i < m_pageCount);
    } else {
        ui->numbers->setFixedWidth(m_numberCount * m_numberWidth + 18);
        for (int i = 0; i < kNumberButtons; ++i)
            m_numbers[i]->setVisible(true);
    }

    if (page >= m_pageCount)
        page = m_pageCount - 1;

    // With two pages, previous and next already reach both ends, so first and last are left out.
    if (m_pageCount == 2) {
        show();
        ui->first->hide();
        ui->last->hide();
    } else if (m_pageCount >= 3) {
        show();
        ui->first->show();
        ui->last->show();
    } else {
        // A single page hides the bar, yet its range is still emitted below so that the list gets
        // its items.
        hide();
    }

    if (page < 0 || page >= m_pageCount)
        return;

    m_currentPage = page;
    placeNumbers();
    emitRange();
}

void ZMVPaginationWidget::setCurrentPage(int page)
{
    // Ignores a page out of range instead of clamping it, which is what lets previousPage() and
    // nextPage() pass their sums unchecked. Asking for the current page emits its range again.
    if (page < 0 || page >= m_pageCount)
        return;
    m_currentPage = page;
    placeNumbers();
    emitRange();
}

// Acts on the whole bar; buttons disabled on their own, such as the current number, stay disabled
// after enable().
void ZMVPaginationWidget::disable() { setEnabled(false); }
void ZMVPaginationWidget::enable() { setEnabled(true); }

void ZMVPaginationWidget::firstPage()
{
    if (m_pageCount > 0)
        setCurrentPage(0);
}

void ZMVPaginationWidget::previousPage() { setCurrentPage(m_currentPage - 1); }
void ZMVPaginationWidget::nextPage() { setCurrentPage(m_currentPage + 1); }

void ZMVPaginationWidget::lastPage()
{
    if (m_pageCount > 0)
        setCurrentPage(m_pageCount - 1);
}

void ZMVPaginationWidget::onClickPageNumber()
{
    for (int i = 0; i < kNumberButtons; ++i) {
        if (m_numbers[i] == sender()) {
            // The button's place is only an offset: with m_firstShownPage at 7, the third button
            // opens page 9, labelled 10.
            setCurrentPage(m_firstShownPage + i);
            return;
        }
    }
}

// Slides the window so that the current page sits on the middle button. Of 20 pages, page 10
// starts it at 7, giving labels 8 to 14 with 11 highlighted. Page 2 would start it at -1, so it
// stays at 0 and the third button is highlighted. On page 19 the labels are 17 to 20 and the last
// three buttons are blank.
void ZMVPaginationWidget::placeNumbers()
{
    const int start = m_currentPage - m_numberCount / 2;
    QPushButton *current = nullptr;
    // When all pages fit on the buttons the window does not slide, so each number keeps its place.
    if (start < 0 || m_pageCount <= m_numberCount) {
        m_firstShownPage = 0;
        current = m_numbers[m_currentPage < kNumberButtons ? m_currentPage : kNumberButtons - 1];
    } else {
        m_firstShownPage = start;
        current = m_numbers[m_numberCount / 2];
    }
    for (int i = 0; i < kNumberButtons; ++i) {
        const int page = m_firstShownPage + i;
        if (page < m_pageCount)
            setNormalLook(m_numbers[i], page);
        else
            setBeyondLook(m_numbers[i], page);
    }
    // All buttons have just been restyled. If the old one were still remembered, highlight() would
    // give it a number again, even when it is now blank past the last page.
    m_highlighted = nullptr;
    highlight(current);

    const bool notFirst = m_currentPage != 0;
    const bool notLast = m_currentPage + 1 < m_pageCount;
    setArrowActive(ui->first, m_firstStyle, notFirst);
    setArrowActive(ui->previous, m_previousStyle, notFirst);
    setArrowActive(ui->next, m_nextStyle, notLast);
    setArrowActive(ui->last, m_lastStyle, notLast);
}

void ZMVPaginationWidget::highlight(QPushButton *button)
{
    if (m_highlighted && m_highlighted != button) {
        const int index = int(std::find(m_numbers, m_numbers + kNumberButtons, m_highlighted) - m_numbers);
        setNormalLook(m_highlighted, m_firstShownPage + index);
    }
    m_highlighted = button;
    button->setStyleSheet(QStringLiteral("color: #009ee0;"));
    button->setCursor(Qt::ArrowCursor);
    // Disabled so that clicking the current page does not emit its range again.
    button->setEnabled(false);
}

void ZMVPaginationWidget::setNormalLook(QPushButton *button, int page)
{
    button->setText(QString::number(page + 1));
    button->setStyleSheet(QStringLiteral("color: #7b7b7c;"));
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(true);
}

void ZMVPaginationWidget::setBeyondLook(QPushButton *button, int page)
{
    // The button stays visible without text, so it keeps its width and the other numbers stay in
    // place.
    Q_UNUSED(page);
    button->setText(QString());
    button->setCursor(Qt::ArrowCursor);
    button->setEnabled(false);
}

void ZMVPaginationWidget::setArrowActive(QPushButton *button, const QString &style, bool active)
{
    button->setStyleSheet(active ? style : QString());
    button->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    button->setEnabled(active);
}

// Needs a current page that exists, which both callers check first. For 45 items at 20 a page,
// page 0 gives 0 to 19, and page 2 gives 40 to 44 because 45 - 60 is negative. An exactly full
// last page takes the other branch: 40 items on page 1 give 20 to 39.
void ZMVPaginationWidget::emitRange()
{
    const int first = m_itemsPerPage * m_currentPage;
    const int last = (m_itemCount - m_itemsPerPage * (m_currentPage + 1) < 0)
            ? m_itemCount - 1
            : first + m_itemsPerPage - 1;
    emit changePage(first, last);
}
