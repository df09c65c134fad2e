#pragma once
#include <QPushButton>
#include <QString>

// A push button whose text gives way when the button is narrower than it:
// the text is then shown cut, with "…" at its end, and a tooltip gives it
// whole. text() stays the whole text, and sizeHint() the room it needs; the
// button may shrink down to the room of "…" alone. GUI thread only.
class ZMVElidingButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZMVElidingButton(QWidget *parent = nullptr);

    // An empty button (no text, no icon) asks for no width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text as drawn: whole, or cut to the button's width.
    QString shownText() const;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int textWidth(const QString &text) const;
    // Width the text may take inside the button as it is now.
    int textRoom() const;
};
