/*
 * Looks every 5 ms for the active modal dialog, since a test blocked in exec() is reached only
 * through that popup's own event loop. A new dialog has its label texts recorded and takes one
 * queued answer.
 */
#include "PopupAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QPushButton>

PopupAnswerer::PopupAnswerer(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &PopupAnswerer::poll);
    m_timer.start();
}

void PopupAnswerer::answer(const QString &buttonName)
{
    m_answers << buttonName;
}

void PopupAnswerer::answer(const QStringList &buttonNames)
{
    m_answers << buttonNames;
}

void PopupAnswerer::clear()
{
    m_answers.clear();
    m_seen.clear();
}

void PopupAnswerer::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    // m_last keeps a popup from using up a second answer while it is still closing. Being a
    // QPointer it turns null on deletion, so a later dialog at the same address counts as new.
    if (!dialog || dialog == m_last || !dialog->isVisible())
        return;
    m_last = dialog;

    QMap<QString, QString> texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->objectName().isEmpty())
            texts.insert(label->objectName(), label->text());
    }
    m_seen << texts;

    const QString name = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    if (!name.isEmpty()) {
        if (auto *button = dialog->findChild<QPushButton *>(name)) {
            button->click();
            return;
        }
    }
    // No button by that name: leave with "cancel" (2), as the corner button would.
    if (!QMetaObject::invokeMethod(dialog, "closeWithCancel"))
        dialog->done(2);
}
