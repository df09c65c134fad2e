// The local store service: the store's web service, web pages and files on
// 127.0.0.1, for the tests and the demo of the program.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <sodium.h>

#include "LocalStoreService.h"

// Exits with 2 for a wrong command line and 1 when something cannot start or be written. Standard
// output carries only the lines meant for a calling program; messages go to standard error.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("localstore");
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "localstore: libsodium cannot start\n");
        return 1;
    }
    // Needs the application object above. The default seed and media paths start here, so they do
    // not depend on the working directory.
    const QString appDir = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Local store service: the store's web service, web pages and files on 127.0.0.1.\n"
        "Prints \"port=N\" (web service and pages) and \"fileport=N\" (files) on its first two lines.");
    parser.addHelpOption();
    const QCommandLineOption port("port", "Port of the web service (0 picks a free one).", "N", "0");
    const QCommandLineOption filePort("file-port", "Port of the file server (0 picks a free one).", "N", "0");
    const QCommandLineOption data("data", "Folder of the service's database and state.", "DIR");
    const QCommandLineOption cert("cert", "Serve HTTPS with this PEM certificate.", "FILE");
    const QCommandLineOption key("key", "PEM private key of --cert.", "FILE");
    const QCommandLineOption seed("seed", "Catalogue file.", "FILE", appDir + "/localstore-seed/catalogue.json");
    const QCommandLineOption media("media", "Folder of the clips and images.", "DIR", appDir + "/localstore-media");
    const QCommandLineOption publisher("publisher-seed", "Hex seed of the publisher's Ed25519 key.", "FILE",
                                       appDir + "/localstore-seed/publisher-seed.hex");
    const QCommandLineOption apiKey("api-key", "API key the service accepts.", "KEY",
                                    "9b07c3fa26d1e8b4f05a7c39d6e21b8f");
    const QCommandLineOption ttl("session-ttl", "Lifetime of a session in seconds (0: until expired).", "S", "0");
    const QCommandLineOption credits("new-account-credits", "Credits of a new account.", "N", "30");
    const QCommandLineOption settings("write-client-settings",
                                      "Write the \"service\" group of this PlayerMivo settings file.", "INI");
    parser.addOptions({port, filePort, data, cert, key, seed, media, publisher, apiKey, ttl, credits, settings});
    // Prints and exits by itself for --help or an unknown option, so the code below sees only
    // options that parsed.
    parser.process(app);

    if (!parser.isSet(data)) {
        std::fprintf(stderr, "localstore: --data DIR is required\n");
        return 2;
    }
    // Neither option means plain HTTP and both mean HTTPS; just one makes the two sides differ and
    // is refused.
    if (parser.isSet(cert) != parser.isSet(key)) {
        std::fprintf(stderr, "localstore: --cert and --key go together\n");
        return 2;
    }
    LocalStoreService::Options options;
    options.port = quint16(parser.value(port).toUInt());
    options.filePort = quint16(parser.value(filePort).toUInt());
    // Made absolute so that the folder stays the same if the working directory changes later.
    options.dataDir = QDir(parser.value(data)).absolutePath();
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.seedFile = parser.value(seed);
    options.mediaDir = parser.value(media);
    options.publisherSeedFile = parser.value(publisher);
    options.apiKey = parser.value(apiKey);
    options.sessionTtl = parser.value(ttl).toLongLong();
    options.newAccountCredits = parser.value(credits).toLongLong();
    // Only a warning: the service still starts without its clips and images.
    if (!QFileInfo(options.mediaDir).isDir())
        std::fprintf(stderr, "localstore: no media folder %s: files will be missing\n", qPrintable(options.mediaDir));

    // Declared after app, so it is destroyed first, and it lives until exec() returns.
    LocalStoreService service;
    QString error;
    if (!service.start(options, &error)) {
        std::fprintf(stderr, "localstore: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after start(), because with port 0 the real number is not known earlier.
    // Callers rely on the two port lines coming first, so anything new belongs after them.
    std::printf("port=%u\nfileport=%u\npublisherKey=%s\n", unsigned(service.port()), unsigned(service.filePort()),
                qPrintable(service.publisherKey()));
    // Output to a pipe is buffered in full, and exec() below does not return while serving.
    // Without this flush a test waiting for the port lines would hang.
    std::fflush(stdout);
    // Also needs the started service. A failure here ends the program although the ports have
    // already been printed.
    if (parser.isSet(settings) && !service.writeClientSettings(parser.value(settings))) {
        std::fprintf(stderr, "localstore: cannot write %s\n", qPrintable(parser.value(settings)));
        return 1;
    }
    std::fprintf(stderr, "localstore: serving %s (files on port %u)\n", qPrintable(service.baseUrl()),
                 unsigned(service.filePort()));
    // Requests are handled by this event loop, so none is answered before this point.
    return app.exec();
}
