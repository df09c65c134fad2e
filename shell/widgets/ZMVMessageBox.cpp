/*
 * Fills a standard message box according to its kind and announces when it is shown. A kind other
 * than AlreadyRunning gets no icon, title or text, only the minimum width.
 */
#include "ZMVMessageBox.h"

#include <QGridLayout>
#include <QPixmap>
#include <QSpacerItem>

ZMVMessageBox::ZMVMessageBox(int kind)
    : QMessageBox(nullptr), m_kind(kind)
{
    if (kind == AlreadyRunning) {
        setIconPixmap(QPixmap(QStringLiteral(":/ZMVMainWindow/Resources/icon.png"))
                          .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        setWindowTitle(QStringLiteral("PlayerMivo"));
        setText(QStringLiteral("<b>") + tr("Une instance du PlayerMivo est déjà lancée !")
                + QStringLiteral("</b>"));
        setInformativeText(tr("Fermez l'instance et relancez cette application.\n"
                              "Si le problème persiste, veuillez prendre contact avec le support."));
    }

    // A last row as wide as 400 pixels keeps the box from shrinking to its texts.
    if (QGridLayout *grid = qobject_cast<QGridLayout *>(layout())) {
        // rowCount() is the index just past the last row. The row is added after the texts, since
        // Qt rebuilds the box's layout when informative text is set. The layout owns the spacer.
        grid->addItem(new QSpacerItem(400, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void ZMVMessageBox::showEvent(QShowEvent *event)
{
    // The base class finishes its own show handling before listeners of shown() run.
    QMessageBox::showEvent(event);
    emit shown();
}
