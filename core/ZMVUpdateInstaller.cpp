#include "ZMVUpdateInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "ZMVCodeSignature.h"
#include "ZMVPaths.h"

QString ZMVUpdateInstaller::takeRecordedInstaller()
{
    QString path;
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasToUpdate"), 0);
        path = QDir::fromNativeSeparators(settings.value(QStringLiteral("updatePath")).toString());
        settings.setValue(QStringLiteral("updatePath"), QString());
        settings.sync();
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    if (!ZMVCodeSignature::isSignedByPublisher(path))
        return QString();
    return QFileInfo(path).absoluteFilePath();
}

// The installers are shell scripts: the shell reads the file itself, so the
// downloaded file needs no execute permission. The path is one argument of
// its own (absolute, so it is never taken for an option); no command line is
// ever built from it.
bool ZMVUpdateInstaller::start(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo installer(path);
    return QProcess::startDetached(QStringLiteral("/bin/sh"), { installer.absoluteFilePath() },
                                   installer.absolutePath());
}

void ZMVUpdateInstaller::launchRecorded()
{
    start(takeRecordedInstaller());
}
