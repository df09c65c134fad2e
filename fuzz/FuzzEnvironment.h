#pragma once
// Shared set-up of the fuzz targets: a private home (XDG folders in a fresh
// temporary folder), the settings pointing the web service at a closed port of
// 127.0.0.1, and the application object with the offscreen platform.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>

namespace fuzzenv {

inline QString privateHome()
{
    static QTemporaryDir *home = nullptr;
    if (!home) {
        home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/playermivo-fuzz.XXXXXX"));
        const QString root = home->path();
        for (const char *name : {"home", "data", "config", "cache", "runtime", "documents"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name));
        ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
        const auto set = [&root](const char *variable, const char *folder) {
            ::setenv(variable, QFile::encodeName(root + QLatin1Char('/') + QLatin1String(folder)).constData(), 1);
        };
        set("HOME", "home");
        set("XDG_DATA_HOME", "data");
        set("XDG_CONFIG_HOME", "config");
        set("XDG_CACHE_HOME", "cache");
        set("XDG_RUNTIME_DIR", "runtime");
        set("XDG_DOCUMENTS_DIR", "documents");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("no_proxy", "*", 1);
        // Port 9 of loopback: every request of the program is refused at once.
        const QString settings = root + QStringLiteral("/data/Zelvane/PlayerMivo/PlayerMivo.ini");
        QDir().mkpath(root + QStringLiteral("/data/Zelvane/PlayerMivo"));
        QFile file(settings);
        if (file.open(QIODevice::WriteOnly))
            file.write("[service]\nurl=http://127.0.0.1:9\nsiteFr=http://127.0.0.1:9\nsiteEn=http://127.0.0.1:9\n"
                       "probeHost=127.0.0.1\nprobePort=9\n");
    }
    return home->path();
}

// A reply body as the web client hands it over: one character per received byte.
inline QString replyText(const uint8_t *data, size_t size)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzzenv
