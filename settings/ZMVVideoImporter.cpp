/*
 * Lets the user pick a folder, runs one search of it on a worker thread and shows a running count
 * of the recorded videos. Choosing a folder enables the launch button; launching hands the folder
 * and the copy choice to the worker, whose signals then update the widgets on the GUI thread. The
 * searching flag ties the steps together: while it is set, the cancel button only asks the worker
 * to stop and the dialog refuses to close. It is cleared when the worker's finished signal is
 * handled.
 */
#include "ZMVVideoImporter.h"
#include "ui_ZMVVideoImporter.h"
#include "ZMVCompositor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMovie>

#include "ZMVFileChooser.h"
#include "ZMVPaths.h"
#include "ZMVVideoImporterThread.h"

ZMVVideoImporter::ZMVVideoImporter(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f)
    , ui(new Ui::ZMVVideoImporter)
{
    ui->setupUi(this);
    // Translucent with a compositor; otherwise opaque and cut to the panel.
    QWidget *panel = ui->content;
    ZMVCompositor::prepare(this, [panel] { return ZMVCompositor::panelRegion(panel, 10); },
                           QColor(13, 13, 17), { panel });

    auto *shadow = new QGraphicsDropShadowEffect(ui->content);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 6);
    ui->content->setGraphicsEffect(shadow);

    searchThread = new ZMVVideoImporterThread(this);
    loaderMovie = new QMovie(QStringLiteral(":/ZMVMainWindow/Resources/loader_mini.gif"), QByteArray(), this);
    ui->loader->setMovie(loaderMovie);
    ui->loader->hide();

    connect(ui->buttonLaunch, &QPushButton::clicked, this, &ZMVVideoImporter::onClickLaunch);
    connect(ui->buttonCancel, &QPushButton::clicked, this, &ZMVVideoImporter::onClickCancel);
    connect(ui->buttonParcourir, &QPushButton::clicked, this, &ZMVVideoImporter::onClickParcourir);
    // QThread emits finished from the worker thread, and these slots touch widgets, so both
    // signals are queued to the GUI thread.
    connect(searchThread, &QThread::finished, this, &ZMVVideoImporter::onThreadFinished, Qt::QueuedConnection);
    connect(searchThread, &ZMVVideoImporterThread::newVideoImported, this, &ZMVVideoImporter::onNewVideoImported,
            Qt::QueuedConnection);
}

ZMVVideoImporter::~ZMVVideoImporter()
{
    // The dialog closes only once the search has ended; this covers a parent
    // destroyed while it still runs.
    if (searchThread->isRunning()) {
        // The walk reads the flag after each entry, so the wait can last as long as the file copy
        // in progress. It must end before the base destructor deletes the thread, a child of this
        // dialog: destroying a running QThread aborts the program.
        searchThread->cancelRequested = true;
        searchThread->wait();
    }
    delete ui;
}

void ZMVVideoImporter::onClickParcourir()
{
    const QString chosen = ZMVFileChooser::existingFolder(this, tr("Emplacement de recherche"), documentsFolder());
    // An empty answer leaves the earlier folder and the button state as they were.
    if (!chosen.isEmpty())
        setSearchFolder(chosen);
}

void ZMVVideoImporter::setSearchFolder(const QString &folder)
{
    const QString path = QDir::toNativeSeparators(folder);
    ui->editEmplacement->setText(path);
    ui->buttonLaunch->setEnabled(!path.isEmpty() && QFileInfo(path).isDir());
}

void ZMVVideoImporter::onClickLaunch()
{
    // isFinished stays true after the run, so a second search is refused even if setSearchFolder
    // has enabled the button again.
    if (searching || searchThread->isRunning() || searchThread->isFinished())
        return;
    searching = true;
    ui->buttonLaunch->setEnabled(false);
    ui->buttonParcourir->setEnabled(false);
    ui->checkboxCopy->setEnabled(false);

    ui->buttonCancel->setText(tr("ARRÊTER LA RECHERCHE"));
    ui->buttonLaunch->setText(tr("RECHERCHE EN COURS..."));
    ui->labelIndication->setText(tr("Recherche en cours, veuillez patienter..."));
    ui->labelNumber->setText(tr("Nombre de vidéos importées :"));
    ui->labelSize->setText(QStringLiteral("0"));

    loaderMovie->start();
    ui->loader->show();

    // The worker reads these plain members without a lock, so they are written before start and
    // left alone afterwards.
    searchThread->rootPath = ui->editEmplacement->text();
    searchThread->copyToVideoFolder = ui->checkboxCopy->isChecked();
    searchThread->start(QThread::InheritPriority);
}

void ZMVVideoImporter::onClickCancel()
{
    if (searching)
        searchThread->cancelRequested = true;
    else
        close();
}

void ZMVVideoImporter::onNewVideoImported()
{
    // Counts recorded paths, not files found: with three candidates, one of them already recorded
    // at its destination, the label ends at 2.
    ++importedCount;
    ui->labelSize->setText(QString::number(importedCount));
}

void ZMVVideoImporter::onThreadFinished()
{
    ui->buttonLaunch->setText(tr("RECHERCHE TERMINÉE"));
    ui->buttonCancel->setText(tr("FERMER"));
    ui->labelIndication->setText(tr("Recherche terminée."));
    ui->loader->hide();
    loaderMovie->stop();
    // Reached after a full walk and after a stop alike; from here the cancel button and closeEvent
    // let the dialog close.
    searching = false;
}

void ZMVVideoImporter::closeEvent(QCloseEvent *event)
{
    // Only "FERMER" closes the assistant, never while the search runs.
    if (searching) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ZMVVideoImporter::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape with reject, which would dismiss the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ZMVVideoImporter::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
