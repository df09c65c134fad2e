#pragma once
#include <QDialog>

class QMovie;
class ZMVVideoImporterThread;

namespace Ui {
class ZMVVideoImporter;
}

// Assistant that searches a folder tree chosen by the user for course files of
// the library and records them (copied into the video folder or linked in
// place). The search runs on ZMVVideoImporterThread; one search per opening.
class ZMVVideoImporter : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVVideoImporter(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~ZMVVideoImporter() override;

    // Takes a chosen search folder, as the folder button does once the user
    // picked one.
    void setSearchFolder(const QString &folder);
    ZMVVideoImporterThread *searcher() const { return searchThread; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onClickParcourir();
    void onClickLaunch();
    void onClickCancel();
    void onNewVideoImported();
    void onThreadFinished();

private:
    Ui::ZMVVideoImporter *ui;
    bool searching = false;
    QMovie *loaderMovie = nullptr;
    int importedCount = 0;
    ZMVVideoImporterThread *searchThread = nullptr;
};
