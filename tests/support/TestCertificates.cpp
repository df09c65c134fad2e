/*
 * Runs openssl three times to make a self-signed authority, a server key with its signing request,
 * and the certificate signed by that authority, then loads the PEM files into Qt's types. The
 * signing step reads what the two before it wrote, so the first failure ends the work with false.
 */
#include "TestCertificates.h"
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// Succeeds only when openssl ends normally with code 0 within 30 seconds. The failure message
// starts with the subcommand, such as "req", followed by the process error and openssl's own error
// output.
bool runOpenssl(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1: %2 %3").arg(arguments.value(0), process.errorString(),
                                                            QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

// A file that cannot be opened gives an empty array, which generate() then notices as a null
// certificate or key.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

bool TestCertificates::generate(const QString &folder, const QString &name, TestCertificates *out,
                                QString *error)
{
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(name);
    // -nodes leaves the private keys unencrypted: openssl asks for no passphrase, and QSslKey
    // loads the server key without one.
    const QStringList ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

    if (!runOpenssl(QStringList{"req", "-x509"} + ecKey
                        + QStringList{"-keyout", base + "-ca.key", "-out", base + "-ca.pem", "-days", "2",
                                      "-subj", "/CN=" + name + " test authority",
                                      "-addext", "basicConstraints=critical,CA:TRUE",
                                      "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                    error))
        return false;
    if (!runOpenssl(QStringList{"req"} + ecKey
                        + QStringList{"-keyout", base + "-server.key", "-out", base + "-server.csr",
                                      "-subj", "/CN=127.0.0.1"},
                    error))
        return false;
    QFile extensions(base + "-server.ext");
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing writes out the buffered text before openssl, a separate process, reads the file.
    extensions.close();
    if (!runOpenssl({"x509", "-req", "-in", base + "-server.csr", "-CA", base + "-ca.pem", "-CAkey",
                     base + "-ca.key", "-CAcreateserial", "-out", base + "-server.pem", "-days", "2",
                     "-extfile", base + "-server.ext"},
                    error))
        return false;

    out->ca = QSslCertificate(readFile(base + "-ca.pem"), QSsl::Pem);
    out->server = QSslCertificate(readFile(base + "-server.pem"), QSsl::Pem);
    out->serverKey = QSslKey(readFile(base + "-server.key"), QSsl::Ec, QSsl::Pem);
    if (out->ca.isNull() || out->server.isNull() || out->serverKey.isNull()) {
        if (error)
            *error = QStringLiteral("could not read the generated certificates");
        return false;
    }
    return true;
}
