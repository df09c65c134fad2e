#pragma once
#include <QIdentityProxyModel>
#include <QLocale>

class QTreeView;

// The file list of a toolkit file dialog as the program shows it: the dates
// and sizes of its files in the interface language (the toolkit writes them
// in the system's language), month names included. Set on a dialog with
// QFileDialog::setProxyModel; everything else passes through unchanged.
class ZMVFileListModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit ZMVFileListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Makes the size and date columns of the dialog's detailed list as wide
    // as their widest texts (and their titles), so that none shows cut.
    void fitColumns(QTreeView *details) const;

private:
    QString dateText(const QDateTime &date) const;

    QLocale m_language;
};
