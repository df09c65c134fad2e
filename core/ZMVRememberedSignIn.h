#pragma once
#include <QString>
#include <optional>

// The kept sign-in of the `player_config` row: whether the sign-in dialog
// fills in a remembered login and password, and for which user. Each call
// takes the process-wide database lock.
class ZMVRememberedSignIn
{
public:
    // True when a sign-in is kept and it is the given user's.
    static bool isRemembered(const QString &userId);
    // Keeps the user's sign-in: the login given and the password as the
    // user's `users` row stores it (both columns share one protected form).
    static bool remember(const QString &userId, const QString &login);
    // Forgets any kept sign-in.
    static bool forget();

    // What the sign-in form is filled with: the kept login and the stored
    // (protected) password; nothing when no sign-in is kept.
    struct Kept
    {
        QString login;
        QString protectedPassword;
    };
    static std::optional<Kept> kept();
    // Keeps a login and password typed in the sign-in form. A password that
    // could not be protected (a null value, as protectForStorage() gives) leaves the stored one as it was.
    static bool keep(const QString &login, const QVariant &protectedPassword);
    // The user of the last sign-in.
    static bool setLastUser(const QString &userId);
};
