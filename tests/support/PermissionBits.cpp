/*
 * Takes away, while an object lives, the two effective capabilities that let a process ignore file
 * permission bits, so that these bind even root. The constructor saves the effective sets and the
 * destructor restores them if it changed anything.
 */
#include "PermissionBits.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool readCapabilities(__user_cap_data_struct *data)
{
    __user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool writeCapabilities(__user_cap_data_struct *data)
{
    __user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

PermissionBits::PermissionBits()
{
    __user_cap_data_struct data[2] = {};
    if (!readCapabilities(data))
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    const unsigned int bypass = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if ((data[0].effective & bypass) == 0) {
        m_active = true;
        return;
    }
    // Only the effective set is reduced; the permitted set keeps both bits, without which the
    // destructor could not raise them again.
    data[0].effective &= ~bypass;
    m_changed = m_active = writeCapabilities(data);
}

PermissionBits::~PermissionBits()
{
    if (!m_changed)
        return;
    __user_cap_data_struct data[2] = {};
    if (!readCapabilities(data))
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    writeCapabilities(data);
}
