// Placeholder implementation: replaced by the web-service client work.
#include "ZMVDownloader.h"
ZMVDownloader::ZMVDownloader(QObject *parent) : QObject(parent) {}
ZMVDownloader::~ZMVDownloader() = default;
void ZMVDownloader::setFileName(const QString &fileName) { m_fileName = fileName; }
QString ZMVDownloader::fileName() const { return m_fileName; }
void ZMVDownloader::download(const QString &) {}
void ZMVDownloader::abort() {}
void ZMVDownloader::onDownloadProgress(qint64, qint64) {}
void ZMVDownloader::finishedRequest() {}
