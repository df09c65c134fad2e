#include "ZMVFileListModel.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include "ZMVLanguage.h"

namespace {
// Columns of the toolkit's file list.
const int kSizeColumn = 1;
const int kDateColumn = 3;
} // namespace

ZMVFileListModel::ZMVFileListModel(QObject *parent) : QIdentityProxyModel(parent), m_language(interfaceLocale()) { }

QString ZMVFileListModel::dateText(const QDateTime &date) const
{
    // The day, the month's short name and the year: one reading in every
    // language, where a date in figures is read day first or month first.
    return m_language.toString(date, QStringLiteral("d MMM yyyy HH:mm"));
}

void ZMVFileListModel::fitColumns(QTreeView *details) const
{
    const QFontMetrics metrics = details->fontMetrics();
    int widestDate = 0;
    for (int month = 1; month <= 12; ++month)
        widestDate =
                qMax(widestDate, metrics.horizontalAdvance(dateText(QDateTime(QDate(2000, month, 28), QTime(23, 59)))));
    // A size shows at most 1023.99 of its unit.
    int widestSize = metrics.horizontalAdvance(m_language.formattedDataSize(1023));
    for (qint64 unit = 1024; unit <= (qint64(1) << 40); unit *= 1024)
        widestSize = qMax(widestSize, metrics.horizontalAdvance(m_language.formattedDataSize(unit * 1023 + unit - 11)));
    // Room for the cell's margins, as the toolkit leaves them.
    QHeaderView *header = details->header();
    header->resizeSection(kDateColumn, qMax(header->sectionSizeHint(kDateColumn), widestDate + 16));
    header->resizeSection(kSizeColumn, qMax(header->sectionSizeHint(kSizeColumn), widestSize + 16));
}

QVariant ZMVFileListModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    if (index.column() == kDateColumn)
        return dateText(files->lastModified(file));
    // Folders have no size.
    if (index.column() == kSizeColumn && !files->isDir(file))
        return m_language.formattedDataSize(files->size(file));
    return QIdentityProxyModel::data(index, role);
}
