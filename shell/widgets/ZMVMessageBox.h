#pragma once
#include <QMessageBox>

// The start-up message box, shown before any main window exists.
// Kind 0: another instance of the program is already running.
class ZMVMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    enum Kind { AlreadyRunning = 0 };

    explicit ZMVMessageBox(int kind);

    int kind() const { return m_kind; }

signals:
    // Emitted each time the box appears on screen (lets a test answer it).
    void shown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_kind;
};
