#include "ZMVFileChooser.h"

#include <QFileDialog>
#include <QPointer>
#include <QTreeView>

#include "ZMVFileListModel.h"

namespace {
// Dark text on the toolkit's light grey, for every kind of widget the dialog
// holds. A dialog's own style sheet is preferred to the rules of its parents,
// whatever their selectors.
const char kLegibleLook[] = "QFileDialog { background-color: #efefef; color: #1d1d1d; }"
                            "QFileDialog QLabel, QFileDialog QCheckBox, QFileDialog QLineEdit,"
                            " QFileDialog QComboBox, QFileDialog QPushButton, QFileDialog QToolButton,"
                            " QFileDialog QAbstractItemView, QFileDialog QHeaderView { color: #1d1d1d; }"
                            "QFileDialog QLabel:disabled, QFileDialog QCheckBox:disabled,"
                            " QFileDialog QLineEdit:disabled, QFileDialog QComboBox:disabled,"
                            " QFileDialog QPushButton:disabled, QFileDialog QToolButton:disabled { color: #808080; }";
} // namespace

void ZMVFileChooser::prepare(QFileDialog *dialog)
{
    // A dialog of the desktop would neither take this look nor follow the
    // interface language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setStyleSheet(QLatin1String(kLegibleLook));
    auto *files = new ZMVFileListModel(dialog);
    dialog->setProxyModel(files);
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
        files->fitColumns(details);
}

QString ZMVFileChooser::run(QFileDialog *dialog)
{
    // The dialog may go with its parent while it is open.
    QPointer<QFileDialog> guard(dialog);
    prepare(dialog);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!guard)
        return QString();
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

QString ZMVFileChooser::existingFolder(QWidget *parent, const QString &title, const QString &start)
{
    auto *dialog = new QFileDialog(parent, title, start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return run(dialog);
}

QString ZMVFileChooser::openFile(QWidget *parent, const QString &title, const QString &start, const QString &filter)
{
    auto *dialog = new QFileDialog(parent, title, start, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}
