#pragma once
#include <QtGlobal>

// A full disk for the lifetime of the object: any write of this process past
// `bytes` into a file fails (EFBIG), as writes fail on a disk that is full.
// The signal such a write raises is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    quint64 m_previousLimit = 0;
    void (*m_previousHandler)(int) = nullptr;
};
