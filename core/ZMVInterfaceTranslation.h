#pragma once
#include <QString>

class QTranslator;

// The translations of the interface language: the program's own texts (from
// the folder "langues" beside the executable) and the toolkit's own texts (its
// standard dialogs and buttons, from the toolkit's translations folder). Both
// translators belong to the application and stay installed for the whole run;
// a change of language loads other files into them. GUI thread only.
class ZMVInterfaceTranslation
{
public:
    // Loads the files of the language table's row `index` into both
    // translators and installs them. A missing file leaves its translator
    // empty: those texts show untranslated (the program's in French, the
    // toolkit's in English). `toolkitFolder` empty: the toolkit's own folder.
    static void load(int index, const QString &toolkitFolder = QString());

    // The two translators, created on the application when missing.
    static QTranslator *programTranslator();
    static QTranslator *toolkitTranslator();
};
