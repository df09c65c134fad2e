/*
 * Clears two capability bits of the calling thread while the object exists and puts the saved
 * effective set back afterwards. Only the effective set is lowered; the permitted set keeps the
 * bits, which is what allows raising them again.
 */
#include "FilePermissionsEnforced.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool capabilities(__user_cap_data_struct *data, bool set)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
} // namespace

FilePermissionsEnforced::FilePermissionsEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    for (int i = 0; i < 2; ++i)
        m_effective[i] = data[i].effective;
    // Capabilities are split over two 32-bit words: numbers 1 and 2 fall in word 0, as bits 1 and
    // 2.
    for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
        data[capability / 32].effective &= ~(1u << (capability % 32));
    m_changed = capabilities(data, true);
}

FilePermissionsEnforced::~FilePermissionsEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!m_changed || !capabilities(data, false))
        return;
    for (int i = 0; i < 2; ++i)
        data[i].effective = m_effective[i];
    capabilities(data, true);
}
