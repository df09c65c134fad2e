#pragma once
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include "ZMVOldLibraryReader.h"
#include "ZMVPurchase.h"
#include "ZMVVideoFile.h"

#include <QSqlDatabase>
class QTimer;

namespace Ui {
class ZMVVideoImportDialog;
}

// First-run import of the library of the store's older player: finds the
// older player's database of the signed-in user under the application-data
// folder, copies the video files that still exist (wherever they lie) into the
// video folder under our own naming, removes the old copies that lay in the
// older store's own folder and records the courses and videos.
// Offered at most once per user; everything runs on the GUI thread before the
// main window exists.
class ZMVVideoImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVVideoImportDialog(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVVideoImportDialog() override;

    // True when the signed-in user was already offered the import, or has no
    // configuration row.
    static bool alreadyImported();

    // Marks the import as offered and searches the older player's store;
    // true when at least one course with an existing video was found.
    bool hasDataToImport();

    void fade(bool in);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private slots:
    void onClickParcourir();
    void onClickYes();
    void onClickNo();
    void onTimerUpdate();
    void calcNeeded();
    void progressStep();
    void copyAllFiles();
    bool copyVideo(ZMVPurchase &purchase, ZMVVideoFile &video);
    void writeInBdd();
    void handleDatabase(QString path);
    void handleData(QSqlDatabase &db);
    QList<quint32> purchaseGoodVideos(ImportPurchase import);
    QList<ZMVVideoFile> purchaseGoodZMVVideos(ImportPurchase import);

private:
    void searchOldLibraries();
    void removeCopiedSources();

    Ui::ZMVVideoImportDialog *ui;
    QTimer *m_fadeTimer = nullptr;
    bool m_fadeIn = true;
    double m_opacity = 0.0;
    bool m_dragging = false;
    QPoint m_pressPosition;
    quint64 unitDivisor = 1;
    quint64 neededBytes = 0;
    quint64 copiedBytes = 0;
    QStringList oldFolders;
    QList<ImportPurchase> imports;

    // Canonical paths of the old files whose copy succeeded.
    QSet<QString> m_copiedSources;
    // Where the copied videos now live: never removed as old copies.
    QSet<QString> m_keptSources;
};
