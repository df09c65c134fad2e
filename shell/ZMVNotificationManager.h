#pragma once
#include <QString>

// Holds the signed-in user's notifications mask (stored with the user's
// configuration), decides whether and where an event is shown, and picks the
// kind of click data of its box.
class ZMVNotificationManager
{
public:
    enum Flag {
        TypeGrowl = 0x1,
        Enabled = 0x2,
        PositionTopRight = 0x4,
        PositionTopCenter = 0x8,
        PositionTopLeft = 0x10,
        PositionBottomRight = 0x20,
        PositionBottomCenter = 0x40,
        PositionBottomLeft = 0x80,
        VideoDownloadFinished = 0x100,
        UpdateDownloadFinished = 0x200
    };
    // The stored column's default: Enabled, bottom right, both events.
    static constexpr int kDefaultMask = 802;

    static ZMVNotificationManager *instance();

    int mask() const;
    void setMask(int mask);
    void loadMask();

    void notify(const QString &title, const QString &text, const QString &event,
                const char *link, int softwareId, int videoId);
    void notify(const QString &title, const QString &text, const QString &event, const char *link);
    void notify(const QString &title, const QString &text, const QString &event, int softwareId, int videoId);
    void notify(const QString &title, const QString &text, const QString &event);

private:
    ZMVNotificationManager() = default;
    ZMVNotificationManager(const ZMVNotificationManager &) = delete;
    ZMVNotificationManager &operator=(const ZMVNotificationManager &) = delete;

    int m_mask = kDefaultMask;
};
