#pragma once
#include <QString>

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
};
