#pragma once
#include <QString>
#include <optional>

// The last reply of each store list (`tops` rows: a list name and its JSON
// text), shown while the store cannot be reached. Each call takes the
// process-wide database lock.
class ZMVStoreListCache
{
public:
    // The list's last reply. A list seen for the first time gets its (empty)
    // row and gives nothing.
    static std::optional<QString> cached(const QString &listName);
    // Keeps the list's reply; the favourites are personal and keep an empty row.
    static bool store(const QString &listName, const QString &json);
};
