/*
 * Keeps a table of two languages, whose links are assembled from settings, along with the selected
 * store language, the interface language and the signed-in login. tableStorage() fills the table
 * on first use, and reloadLanguageTable() refills the same array in place. Both index setters go
 * through validRow(), which lets the accessors at the end index the table unchecked.
 */
#include "ZMVLanguage.h"

#include "ZMVPaths.h"

namespace {

int g_selected = 0;
int g_interface = 0;
QString g_login;

// A valid row index: anything but 0 and 1 reads as row 0.
int validRow(int index)
{
    return (index == 0 || index == 1) ? index : 0;
}

void fillTable(ZMVLanguage *rows)
{
    const QString firstSocial = serviceSetting(QStringLiteral("socialFirst")).toString();
    const QString secondSocial = serviceSetting(QStringLiteral("socialSecond")).toString();
    const QString probe = serviceSetting(QStringLiteral("probeHost")).toString();

    // These arrays are read by row index, so their entries must keep the same language order.
    static const char *const kQmFiles[] = { "francais.qm", "english.qm" };
    static const char *const locales[] = { "fr_FR", "en_GB" };
    static const char *const kStoreLabels[] = { "Mivo France", "Mivo English" };
    static const char *const flags[] = { "flag_fr.png", "flag_gb.png" };
    static const char *const kSecondSocialPaths[] = { "/#!/mivofr", "/#!/mivoen" };
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    const QString names[] = { QString::fromUtf8("Fran\xc3\xa7" "ais"), QStringLiteral("English") };

    for (int i = 0; i < 2; ++i) {
        ZMVLanguage &row = rows[i];
        const QString site = storeSiteUrl(i);
        row.qmFile = QLatin1String(kQmFiles[i]);
        row.locale = QLatin1String(locales[i]);
        row.name = names[i];
        row.storeLabel = QLatin1String(kStoreLabels[i]);
        // Counted from 1, so row 0 gets 1 and row 1 gets 2.
        row.siteId = quint8(i + 1);
        row.flagIcon = QLatin1String(flags[i]);
        row.passwordRecoveryUrl = site + QStringLiteral("/password/recover");
        row.registrationUrl = site + QStringLiteral("/inscription");
        row.homeUrl = site + QStringLiteral("/desktop/home");
        row.probeHost = probe;
        row.facebookUrl = firstSocial + QStringLiteral("/mivozelvane");
        row.twitterUrl = secondSocial + QLatin1String(kSecondSocialPaths[i]);
        row.creditsUrl = site + QStringLiteral("/credits.html");
        row.termsUrl = site + QStringLiteral("/conditions-d-utilisation.html");
    }
    // The end row's empty qmFile is what stops the loop in languageCount().
    rows[2] = ZMVLanguage();
}

ZMVLanguage *tableStorage()
{
    // Built once, on first use (thread-safe static initialisation), so that the
    // probe and worker threads may read it afterwards without a lock.
    static ZMVLanguage rows[3];
    // The comma expression calls fillTable() and yields true, giving the static something to
    // initialise exactly once.
    static const bool built = (fillTable(rows), true);
    Q_UNUSED(built);
    return rows;
}

} // namespace

int languageCount()
{
    int count = 0;
    // Rows 0 and 1 have a qmFile and row 2 has none, so the count ends at 2.
    while (!languageTable()[count].qmFile.isEmpty())
        ++count;
    return count;
}

const ZMVLanguage *languageTable()
{
    return tableStorage();
}

void reloadLanguageTable()
{
    // Pointers from languageTable() stay valid, but the strings behind them are replaced.
    fillTable(tableStorage());
}

void setSelectedLanguage(int index) { g_selected = validRow(index); }
int selectedLanguage() { return g_selected; }

// Also returns the store language to row 0; the interface language is kept.
void clearSignedInLogin()
{
    g_login.clear();
    g_selected = 0;
}

void setInterfaceLanguage(int index) { g_interface = validRow(index); }
int interfaceLanguage() { return g_interface; }
void setSignedInLogin(const QString &login) { g_login = login; }
QString signedInLogin() { return g_login; }

static const ZMVLanguage &selectedRow() { return languageTable()[g_selected]; }

QString passwordRecoveryUrl() { return selectedRow().passwordRecoveryUrl; }
QString facebookUrl() { return selectedRow().facebookUrl; }
QString twitterUrl() { return selectedRow().twitterUrl; }
QString creditsUrl() { return selectedRow().creditsUrl; }
QString homeUrl() { return selectedRow().homeUrl; }
QString probeHost() { return selectedRow().probeHost; }
QString termsUrl() { return selectedRow().termsUrl; }
QString selectedLocale() { return selectedRow().locale; }
quint8 siteId() { return selectedRow().siteId; }
QString interfaceLocale() { return languageTable()[g_interface].locale; }
