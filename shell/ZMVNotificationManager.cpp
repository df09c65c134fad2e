/*
 * Filters events through one bit mask and turns those that pass into notification boxes. The mask
 * starts at a default, loadMask() replaces it with the current user's stored value, and setMask()
 * changes it in memory and then in the configuration. The short notify() overloads fill in null or
 * -1 and end in the six-argument one, which checks the mask, sets the screen position and chooses
 * the click data.
 */
#include "ZMVNotificationManager.h"
#include "ZMVNotificationBox.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVUserConfiguration.h"

ZMVNotificationManager *ZMVNotificationManager::instance()
{
    static ZMVNotificationManager *manager = new ZMVNotificationManager();
    return manager;
}

int ZMVNotificationManager::mask() const
{
    return m_mask;
}

void ZMVNotificationManager::setMask(int mask)
{
    m_mask = mask;
    const QString userId = ZMVPurchaseVideoManager::currentUserId();
    if (userId.isEmpty())
        return;
    // Without a configuration row the mask lives in memory only.
    ZMVUserConfiguration(userId).setNotificationMask(mask);
}

void ZMVNotificationManager::loadMask()
{
    // With no stored value the mask in memory stays as it was.
    if (const auto mask = ZMVUserConfiguration::current().notificationMask())
        m_mask = *mask;
}

void ZMVNotificationManager::notify(const QString &title, const QString &text, const QString &event,
                                    const char *link, int softwareId, int videoId)
{
    if (!(m_mask & Enabled))
        return;
    // Events are matched by their exact, untranslated text; an event with another name needs only
    // the Enabled bit.
    if (event == QLatin1String("Video download finished") && !(m_mask & VideoDownloadFinished))
        return;
    if (event == QLatin1String("Update download finished") && !(m_mask & UpdateDownloadFinished))
        return;

    if (!(m_mask & TypeGrowl)) {
        static const struct { int flag; int position; } positions[] = {
            { PositionTopRight, ZMVNotificationBox::TopRight },
            { PositionTopCenter, ZMVNotificationBox::TopCenter },
            { PositionTopLeft, ZMVNotificationBox::TopLeft },
            { PositionBottomRight, ZMVNotificationBox::BottomRight },
            { PositionBottomCenter, ZMVNotificationBox::BottomCenter },
            { PositionBottomLeft, ZMVNotificationBox::BottomLeft },
        };
        // The first set flag in table order wins. The default 802 is 0x322: 0x4, 0x8 and 0x10 are
        // clear, 0x20 is set, so the box goes bottom right. With no position flag the previous
        // default stays.
        for (const auto &entry : positions) {
            if (m_mask & entry.flag) {
                ZMVNotificationBox::setDefaultPosition(entry.position);
                break;
            }
        }
    }

    // A non-empty link wins over the ids, and a video box needs both ids to differ from -1.
    if (link && *link)
        ZMVNotificationBox::notifyLink(title, text, link, true);
    else if (softwareId == -1 || videoId == -1)
        ZMVNotificationBox::notify(title, text, true);
    else
        ZMVNotificationBox::notifyVideo(title, text, softwareId, videoId, true);
}

void ZMVNotificationManager::notify(const QString &title, const QString &text, const QString &event, const char *link)
{
    notify(title, text, event, link, -1, -1);
}

void ZMVNotificationManager::notify(const QString &title, const QString &text, const QString &event,
                                    int softwareId, int videoId)
{
    notify(title, text, event, nullptr, softwareId, videoId);
}

void ZMVNotificationManager::notify(const QString &title, const QString &text, const QString &event)
{
    notify(title, text, event, nullptr, -1, -1);
}
