/*
 * Fills two translators owned by the application and puts them in force for one row of the
 * language table. load() checks the row, fetches both translators through namedTranslator(), takes
 * them out of use, reads their files and installs them again.
 */
#include "ZMVInterfaceTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ZMVLanguage.h"

namespace {
QTranslator *namedTranslator(const QString &name)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    auto *translator = application->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly);
    // Created on the first call under its object name; later calls find that same child, so a
    // change of language adds no further translator.
    if (!translator) {
        translator = new QTranslator(application);
        translator->setObjectName(name);
    }
    return translator;
}
} // namespace

QTranslator *ZMVInterfaceTranslation::programTranslator()
{
    return namedTranslator(QStringLiteral("interfaceTranslator"));
}

QTranslator *ZMVInterfaceTranslation::toolkitTranslator()
{
    return namedTranslator(QStringLiteral("toolkitTranslator"));
}

void ZMVInterfaceTranslation::load(int index, const QString &toolkitFolder)
{
    if (index < 0 || index >= languageCount())
        index = 0;
    const ZMVLanguage &row = languageTable()[index];
    QTranslator *program = programTranslator();
    QTranslator *toolkit = toolkitTranslator();
    if (!program || !toolkit)
        return;
    // Installing adds an entry even for a translator already listed, so both leave the list first.
    QCoreApplication::removeTranslator(program);
    QCoreApplication::removeTranslator(toolkit);
    (void)program->load(row.qmFile, QCoreApplication::applicationDirPath() + QStringLiteral("/langues"));
    // "qtbase_fr.qm" for the French row; the English one has nothing to translate.
    const QString folder = toolkitFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : toolkitFolder;
    (void)toolkit->load(QLocale(row.locale), QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    // Qt searches the last installed translator first, so the program's texts win over the
    // toolkit's.
    QCoreApplication::installTranslator(toolkit);
    QCoreApplication::installTranslator(program);
}
