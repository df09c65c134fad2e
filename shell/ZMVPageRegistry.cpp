/*
 * Creates pages on demand, switches between them and keeps the way back. Requests from a page's
 * signal, the history buttons or a breadcrumb level all end in changePage(), which makes the page
 * if needed, announces and refreshes it, switches the stack, then updates history and breadcrumb.
 * The page map ties a key to its widget and stack index, and the current key changes only after
 * the stack has switched.
 */
#include "ZMVPageRegistry.h"

#include "IZMVPage.h"

#include <QAbstractButton>
#include <QStackedWidget>

namespace {

const char *const kLevelStyle = "QPushButton{border:0; color:#51535c;} QPushButton:hover{color:#e2007a}";
const char *const kLastLevelStyle = "border:0; color:white;";

} // namespace

ZMVPageRegistry::ZMVPageRegistry(QWidget *root, QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_root(root), m_stack(stack)
{
}

void ZMVPageRegistry::addPage(const QString &key, Factory factory)
{
    m_factories.append({key, false, std::move(factory)});
}

void ZMVPageRegistry::addPagesContaining(const QString &fragment, Factory factory)
{
    // Entries are not checked for overlap and insertPage() takes the first match, so an exact key
    // must be added before a fragment that it contains.
    m_factories.append({fragment, true, std::move(factory)});
}

void ZMVPageRegistry::setHistoryButtons(QAbstractButton *previous, QAbstractButton *next)
{
    m_previous = previous;
    m_next = next;
    for (QAbstractButton *button : {previous, next})
        if (button)
            button->setEnabled(false);
}

void ZMVPageRegistry::setBreadcrumbWidgets(QAbstractButton *level1, QAbstractButton *level2,
                                           QAbstractButton *level3, QWidget *separator1, QWidget *separator2)
{
    // The members are QPointers, which turn null when a widget is destroyed; that is why
    // updateLocation() tests each one.
    m_levels[0] = level1;
    m_levels[1] = level2;
    m_levels[2] = level3;
    m_separators[0] = separator1;
    m_separators[1] = separator2;
}

void ZMVPageRegistry::setLiteralTitlePrefix(const QString &prefix)
{
    m_literalTitlePrefix = prefix;
}

bool ZMVPageRegistry::insertPage(const QString &key)
{
    if (m_pages.contains(key))
        return true;

    QWidget *page = nullptr;
    for (const Entry &entry : std::as_const(m_factories)) {
        const bool matches = entry.containing ? key.contains(entry.key) : key == entry.key;
        if (matches) {
            page = entry.factory(key);
            break;
        }
    }
    // The search stops at the first matching entry, so a null from its factory ends in failure
    // even if a later entry matches too.
    if (!page)
        return false;

    // The stored index stays right only while no page before it is removed from the stack.
    const int index = m_stack->addWidget(page);
    m_pages.insert(key, qMakePair(page, index));
    // Every page asks for another one through its onChangePage signal.
    connect(page, SIGNAL(onChangePage(QString,bool)), this, SLOT(changePage(QString,bool)));
    emit pageCreated(key, page);
    return true;
}

ZMVPageRegistry::PageMap &ZMVPageRegistry::pages()
{
    return m_pages;
}

QWidget *ZMVPageRegistry::page(const QString &key) const
{
    return m_pages.value(key).first;
}

QWidget *ZMVPageRegistry::currentPage() const
{
    const auto it = m_pages.constFind(m_currentKey);
    return it == m_pages.constEnd() ? nullptr : it->first;
}

QString ZMVPageRegistry::currentKey() const
{
    return m_currentKey;
}

void ZMVPageRegistry::startHistory(const QString &key)
{
    // Only the list and cursor are reset; the page is not shown and the buttons keep their states.
    m_history = {key};
    m_historyIndex = 0;
}

QVector<QString> ZMVPageRegistry::history() const
{
    return m_history;
}

int ZMVPageRegistry::historyIndex() const
{
    return m_historyIndex;
}

QVector<ZMVPageRegistry::Level> ZMVPageRegistry::breadcrumb() const
{
    return m_breadcrumb;
}

void ZMVPageRegistry::changePage(const QString &requestedKey, bool saveToHistory)
{
    // A copy: the key may live in the breadcrumb or the history, which the
    // change rewrites.
    const QString key = requestedKey;
    if (key == m_currentKey)
        return;
    if (!insertPage(key))
        return;
    // The map may hold a page put there by hand: take it from the map.
    const auto found = m_pages.constFind(key);
    // Copied out of the map, so the steps below don't depend on the iterator if a listener or
    // refresh() adds pages.
    QWidget *page = found->first;
    const int index = found->second;

    emit aboutToShow(key, page);
    // Refreshed while the old page is still in view; a widget that is no IZMVPage is shown without
    // a refresh.
    if (IZMVPage *iface = dynamic_cast<IZMVPage *>(page))
        iface->refresh();
    m_stack->setCurrentIndex(index);
    m_currentKey = key;

    // New entries go to the end and those after the cursor are kept. With [A, B, C] and the cursor
    // on A, opening D gives [A, B, C, D] and cursor 3. Opening C instead adds nothing and moves
    // the cursor to 2.
    if (saveToHistory) {
        if (m_history.isEmpty() || m_history.last() != key)
            m_history.append(key);
        m_historyIndex = m_history.size() - 1;
        if (m_previous)
            m_previous->setEnabled(true);
        if (m_next)
            m_next->setEnabled(false);
    }

    updateLocation(key);
    emit pageShown(key, page);
}

void ZMVPageRegistry::showHistoryEntry(int index)
{
    m_historyIndex = index;
    const bool first = index == 0;
    const bool last = index == m_history.size() - 1;
    if (m_previous)
        m_previous->setEnabled(!first);
    if (m_next)
        m_next->setEnabled(!last);
    // Passing false keeps the walk from adding entries and leaves the cursor and button states set
    // above untouched.
    changePage(m_history.at(index), false);
}

void ZMVPageRegistry::previous()
{
    // The buttons' enabled states keep the cursor inside the history; the
    // bounds hold for direct calls too.
    if (m_historyIndex <= 0 || m_historyIndex >= m_history.size())
        return;
    showHistoryEntry(m_historyIndex - 1);
}

void ZMVPageRegistry::next()
{
    // An empty history returns here as well, since 0 >= -1.
    if (m_historyIndex < 0 || m_historyIndex >= m_history.size() - 1)
        return;
    showHistoryEntry(m_historyIndex + 1);
}

void ZMVPageRegistry::updateLocation(const QString &key)
{
    // All levels are cleared first, so a shorter path leaves no titles of the previous one behind.
    for (int i = 2; i >= 0; --i) {
        if (!m_levels[i])
            continue;
        m_levels[i]->setEnabled(false);
        m_levels[i]->setStyleSheet(QLatin1String(kLevelStyle));
        m_levels[i]->setText(QString());
    }
    for (QWidget *separator : {m_separators[0].data(), m_separators[1].data()})
        if (separator)
            separator->hide();

    // Walk up from the page; a parent that is no page ends the walk.
    QVector<Level> list;
    QWidget *widget = page(key);
    while (widget && widget != m_root && list.size() < 3) {
        IZMVPage *page = dynamic_cast<IZMVPage *>(widget);
        if (!page)
            break;
        // Prepending puts the outermost page first: for C inside B inside A the list ends as [A,
        // B, C].
        list.prepend(qMakePair(page->key(), page->title()));
        widget = page->parentPage();
    }

    for (int i = 0; i < 3 && i < list.size(); ++i) {
        if (!m_levels[i])
            continue;
        QString title = list.at(i).second;
        // Button texts take a single "&" as a mnemonic, so "Q&A" is set as "Q&&A" to be shown as
        // "Q&A".
        if (!m_literalTitlePrefix.isEmpty() && list.at(i).first.startsWith(m_literalTitlePrefix))
            title.replace(QLatin1Char('&'), QLatin1String("&&"));
        m_levels[i]->setText(title);
        // The last level is the page being shown, so it can't be clicked.
        if (i == list.size() - 1) {
            m_levels[i]->setStyleSheet(QLatin1String(kLastLevelStyle));
            m_levels[i]->setEnabled(false);
        } else {
            m_levels[i]->setEnabled(true);
        }
    }
    if (m_separators[0])
        m_separators[0]->setVisible(list.size() > 1);
    if (m_separators[1])
        m_separators[1]->setVisible(list.size() > 2);
    m_breadcrumb = list;
}

void ZMVPageRegistry::changeLocation(int level)
{
    if (level < 0 || level >= m_breadcrumb.size())
        return;
    // Going up counts as a new visit and is added to the history.
    changePage(m_breadcrumb.at(level).first, true);
}
