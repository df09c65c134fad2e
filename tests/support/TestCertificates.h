#pragma once
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A throw-away certificate authority and a server certificate for 127.0.0.1
// signed by it, made with the openssl command in a folder of the test.
struct TestCertificates
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;

    // Creates the files under `folder` with `name` as prefix; false (and the
    // reason in *error) when openssl is missing or fails.
    static bool generate(const QString &folder, const QString &name, TestCertificates *out,
                         QString *error = nullptr);
};
