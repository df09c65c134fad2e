// Placeholder implementation: replaced by the foundation work.
#include "ZMVLanguage.h"

static int g_selected = 0, g_interface = 0;
static QString g_login;

const ZMVLanguage *languageTable()
{
    static ZMVLanguage rows[3];
    static bool built = false;
    if (!built) {
        rows[0].qmFile = "francais.qm"; rows[0].locale = "fr_FR"; rows[0].name = QString::fromUtf8("Français");
        rows[0].storeLabel = "Mivo France"; rows[0].siteId = 1; rows[0].flagIcon = "flag_fr.png";
        rows[1].qmFile = "english.qm"; rows[1].locale = "en_GB"; rows[1].name = "English";
        rows[1].storeLabel = "Mivo English"; rows[1].siteId = 2; rows[1].flagIcon = "flag_gb.png";
        built = true;
    }
    return rows;
}
void setSelectedLanguage(int index) { g_selected = index; }
int selectedLanguage() { return g_selected; }
void clearSignedInLogin() { g_login.clear(); g_selected = 0; }
void setInterfaceLanguage(int index) { g_interface = index; }
int interfaceLanguage() { return g_interface; }
void setSignedInLogin(const QString &login) { g_login = login; }
QString signedInLogin() { return g_login; }
QString passwordRecoveryUrl() { return languageTable()[g_selected].passwordRecoveryUrl; }
QString facebookUrl() { return languageTable()[g_selected].facebookUrl; }
QString twitterUrl() { return languageTable()[g_selected].twitterUrl; }
QString creditsUrl() { return languageTable()[g_selected].creditsUrl; }
QString homeUrl() { return languageTable()[g_selected].homeUrl; }
QString probeHost() { return languageTable()[g_selected].probeHost; }
QString termsUrl() { return languageTable()[g_selected].termsUrl; }
QString selectedLocale() { return languageTable()[g_selected].locale; }
quint8 siteId() { return languageTable()[g_selected].siteId; }
QString interfaceLocale() { return languageTable()[g_interface].locale; }
