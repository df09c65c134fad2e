#pragma once
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QAbstractButton;
class QStackedWidget;
class QWidget;

// The main window's pages: a table of factories by key, the pages made from
// it (each created on first use and kept), the one shown, the navigation
// history with its Previous and Next buttons, and the breadcrumb.
//
// The window stays in charge of what a page change means for the rest of
// its chrome: it hears aboutToShow() before anything changes and pageShown()
// once the page, the history and the breadcrumb are up to date. Runs on the
// GUI thread only.
class ZMVPageRegistry : public QObject
{
    Q_OBJECT
public:
    // Key -> (page, index in the stacked widget).
    typedef QMap<QString, QPair<QWidget *, int>> PageMap;
    // Makes the page of a key; returns null when it cannot.
    typedef std::function<QWidget *(const QString &key)> Factory;
    typedef QPair<QString, QString> Level; // (key, title)

    // root: the widget that ends the breadcrumb (the window pages are made
    // for); stack: where the pages are shown.
    ZMVPageRegistry(QWidget *root, QStackedWidget *stack, QObject *parent = nullptr);

    // Factories are tried in the order they were added: one for a key, or
    // one for every key that contains a fragment.
    void addPage(const QString &key, Factory factory);
    void addPagesContaining(const QString &fragment, Factory factory);

    // Buttons that walk the history; both start disabled.
    void setHistoryButtons(QAbstractButton *previous, QAbstractButton *next);
    // The three breadcrumb buttons and the two separators between them.
    void setBreadcrumbWidgets(QAbstractButton *level1, QAbstractButton *level2, QAbstractButton *level3,
                              QWidget *separator1, QWidget *separator2);
    // Titles of pages whose key starts with this prefix come from outside
    // (a name as the store wrote it): their "&" is shown, not a mnemonic.
    void setLiteralTitlePrefix(const QString &prefix);

    // Creates the page of a key unless it exists; true when it exists now.
    bool insertPage(const QString &key);
    PageMap &pages();
    QWidget *page(const QString &key) const;
    QWidget *currentPage() const;
    QString currentKey() const;

    // History := [key], the cursor on it (the window's first page).
    void startHistory(const QString &key);
    QVector<QString> history() const;
    int historyIndex() const;
    QVector<Level> breadcrumb() const;

public slots:
    // Shows the page of a key (creating it first); a key that is already
    // shown, or that no factory knows, changes nothing at all.
    void changePage(const QString &requestedKey, bool saveToHistory);
    void previous();
    void next();
    // Rebuilds the breadcrumb for a key: the page and at most two ancestors.
    void updateLocation(const QString &key);
    // Shows the page of a breadcrumb level (0 is the root).
    void changeLocation(int level);

signals:
    // A page change is under way: the current page is still the one left.
    void aboutToShow(const QString &key, QWidget *page);
    // The page is shown, and the history and the breadcrumb follow it.
    void pageShown(const QString &key, QWidget *page);
    // A page was made by its factory and added to the stack.
    void pageCreated(const QString &key, QWidget *page);

private:
    struct Entry
    {
        QString key;
        bool containing = false;
        Factory factory;
    };

    void showHistoryEntry(int index);

    QWidget *m_root = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVector<Entry> m_factories;
    PageMap m_pages;
    QString m_currentKey;
    QVector<QString> m_history;
    int m_historyIndex = 0;
    QVector<Level> m_breadcrumb;
    QString m_literalTitlePrefix;

    QPointer<QAbstractButton> m_previous;
    QPointer<QAbstractButton> m_next;
    QPointer<QAbstractButton> m_levels[3];
    QPointer<QWidget> m_separators[2];
};
