#pragma once
#include <QDialog>
#include <QString>

// Dark speech-bubble tooltip: one line made of an optional bold part and a
// plain part, written "<b>bold</b>plain".
class ZMVInfobulle : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVInfobulle(QString text = QString(), QWidget *parent = nullptr);

    void setText(QString text);
    QString plainText() const;
    QString boldText() const;

    static QFont plainFont();
    static QFont boldFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_bold;
};
