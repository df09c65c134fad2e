#pragma once
#include <QString>

// One row of the built-in language table.
struct ZMVLanguage
{
    QString qmFile;
    QString locale;
    QString name;
    QString storeLabel;
    quint8 siteId = 0;
    QString flagIcon;
    QString passwordRecoveryUrl;
    QString registrationUrl;
    QString homeUrl;
    QString probeHost;
    QString facebookUrl;
    QString twitterUrl;
    QString creditsUrl;
    QString termsUrl;
};

// Rows 0 (French) and 1 (English), then an end row whose qmFile is empty.
// The web links are built from the "service" settings (store sites, social networks)
// when the table is first used.
const ZMVLanguage *languageTable();
// Rows before the end row.
int languageCount();
// Builds the web links again from the current settings (GUI thread, while no
// other thread reads the table).
void reloadLanguageTable();

// Selected store language, interface language and signed-in login (GUI thread).
// Only rows 0 and 1 are languages: any other index selects row 0.
void setSelectedLanguage(int index);
int selectedLanguage();
void clearSignedInLogin();
void setInterfaceLanguage(int index);
int interfaceLanguage();
void setSignedInLogin(const QString &login);
QString signedInLogin();

// Fields of the selected row.
QString passwordRecoveryUrl();
QString facebookUrl();
QString twitterUrl();
QString creditsUrl();
QString homeUrl();
QString probeHost();
QString termsUrl();
QString selectedLocale();
quint8 siteId();
// Locale of the interface-language row (the "lang" request parameter).
QString interfaceLocale();
