#pragma once
#include <QObject>
#include <QPointer>

#include "ZMVDialog.h"

class QWidget;

// Tells the user, in a popup over the main window, that the database became
// unreadable while the program runs (once per opened database, as the
// database monitor announces it).
class ZMVDatabaseDamageNotice : public QObject
{
    Q_OBJECT
public:
    // Listens to the database monitor while the window lives.
    explicit ZMVDatabaseDamageNotice(QWidget *window);

    // The popup shown, null before the announcement (tests look at it).
    ZMVDialog *popup() const { return m_popup; }

private slots:
    void onDamaged();

private:
    QWidget *m_window;
    QPointer<ZMVDialog> m_popup;
};
