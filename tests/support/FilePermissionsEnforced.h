#pragma once

// For the lifetime of the object the calling thread obeys the permissions of
// files and folders even when the tests run as root: the capabilities that
// override them are left out of its effective set, then given back.
class FilePermissionsEnforced
{
public:
    FilePermissionsEnforced();
    ~FilePermissionsEnforced();
    FilePermissionsEnforced(const FilePermissionsEnforced &) = delete;
    FilePermissionsEnforced &operator=(const FilePermissionsEnforced &) = delete;

private:
    bool m_changed = false;
    unsigned m_effective[2] = { 0, 0 };
};
