/*
 * Begins a transaction in the constructor and lets `m_active` tell whether one is still open: the
 * destructor rolls back while it is set, and commit() clears it.
 */
#include "ZMVScopedTransaction.h"

#include <QSqlError>

ZMVScopedTransaction::ZMVScopedTransaction(QSqlDatabase database, const char *what)
    : m_database(database), m_what(what)
{
    m_active = m_database.isValid() && m_database.transaction();
    if (!m_active)
        qWarning("Database: %s: transaction not begun: %s", m_what, qPrintable(m_database.lastError().text()));
}

ZMVScopedTransaction::~ZMVScopedTransaction()
{
    if (m_active && !m_database.rollback())
        qWarning("Database: %s: rollback failed: %s", m_what, qPrintable(m_database.lastError().text()));
}

bool ZMVScopedTransaction::commit()
{
    if (!m_active)
        return false;
    // Cleared before the attempt because a failed commit is rolled back just below; the destructor
    // must not roll back again.
    m_active = false;
    if (m_database.commit())
        return true;
    qWarning("Database: %s: commit failed: %s", m_what, qPrintable(m_database.lastError().text()));
    if (!m_database.rollback())
        qWarning("Database: %s: rollback failed: %s", m_what, qPrintable(m_database.lastError().text()));
    return false;
}
