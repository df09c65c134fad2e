#pragma once

// For the lifetime of the object the calling thread is held to the files'
// permission bits as an ordinary user is, even when the tests run as root:
// the capabilities that let root read and write past them are left out of
// the thread's effective set (they stay permitted and come back at the end).
// Under another user it changes nothing: the bits already apply.
class PermissionBits
{
public:
    PermissionBits();
    ~PermissionBits();
    PermissionBits(const PermissionBits &) = delete;
    PermissionBits &operator=(const PermissionBits &) = delete;

    // False when the capabilities could not be changed.
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    bool m_changed = false;
    unsigned int m_effective[2] = { 0, 0 };
};
