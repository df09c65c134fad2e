#pragma once
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QDialog;

// Answers the program's modal popups while a test waits in their exec():
// each popup that comes up is recorded (the texts of its labels) and answered
// with the next queued answer: the object name of a button to click, or an
// empty name to close it with "cancel".
class PopupAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit PopupAnswerer(QObject *parent = nullptr);

    void answer(const QString &buttonName = QString());
    void answer(const QStringList &buttonNames);
    int count() const { return m_seen.size(); }
    // The label texts of each popup seen, by object name of the label.
    QList<QMap<QString, QString>> seen() const { return m_seen; }
    void clear();

private slots:
    void poll();

private:
    QTimer m_timer;
    QStringList m_answers;
    QPointer<QDialog> m_last;
    QList<QMap<QString, QString>> m_seen;
};
