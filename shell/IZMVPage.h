#pragma once
#include <QString>

class QWidget;

// A page of the main window. Every page is a QWidget that derives from this
// interface as its second base and declares the signal
//     void onChangePage(const QString &key, bool saveToHistory);
// by which it asks the main window for another page.
class IZMVPage
{
public:
    virtual ~IZMVPage() = default;

    // Translated title shown in the breadcrumb.
    virtual QString title() = 0;
    // Key of the page in the main window's registry.
    virtual QString key() = 0;
    // The page that comes before this one in the breadcrumb (the main window
    // for top-level pages).
    virtual QWidget *parentPage() = 0;
    // Reloads the page's data; called every time the page is shown and on the
    // current page after a synchronisation or a change of the connection state.
    virtual void refresh() = 0;
};
