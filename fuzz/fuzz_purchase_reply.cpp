// The synchronisation reply (playerUserPurchases) as the library reads it:
// the reply reader on its own, then a second reading of the same bytes
// through a reader that remembers the previous reply (unchanged courses are
// taken over from it) and is given its own copy of the bytes, which must
// give the same library and tell the same unreadable entries.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "ZMVPurchaseReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ZMVPurchaseReply once = ZMVPurchaseReplyReader::read(bytes);
    for (auto it = once.courses.cbegin(); it != once.courses.cend(); ++it) {
        // Only courses with a usable id are kept, each under its own id.
        if (it.value().id == 0 || it.value().id != quint32(it.key()))
            std::abort();
    }
    // Unreadable videos are told only for courses that were read.
    for (const qint32 id : once.unreadableVideos)
        if (!once.courses.contains(id))
            std::abort();
    if (!once.accepted)
        return 0;
    ZMVPurchaseReplyReader reader;
    reader.readNext(bytes);
    const ZMVPurchaseReply again = reader.readNext(QByteArray(bytes.constData(), bytes.size()));
    if (!again.accepted || again.courses.keys() != once.courses.keys()
        || again.unreadableCourse != once.unreadableCourse || again.unreadableVideos != once.unreadableVideos)
        std::abort();
    return 0;
}
