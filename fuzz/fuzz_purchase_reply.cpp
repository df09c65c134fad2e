// The synchronisation reply (playerUserPurchases) as the library reads it.
//
// TODO: the purchase manager's own reading (processReply) is not reachable
// from outside the class. Once it moves to ZMVPurchaseReplyReader, feed the
// input to that reader here instead; until then this target reads the reply
// the same way with the public record readers the manager uses (every element
// of "purchases", "auteurs" and "softwares", the videos of each course).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzEnvironment.h"
#include "ZMVAuthor.h"
#include "ZMVPurchase.h"
#include "ZMVSoftware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzenv::replyText(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(text.toLatin1());
    if (!document.isObject())
        return 0;
    const QJsonObject reply = document.object();
    for (const QJsonValue &item : reply.value(QLatin1String("purchases")).toArray()) {
        ZMVPurchase course;
        course.fromMap(item.toObject().toVariantMap());
    }
    for (const QJsonValue &item : reply.value(QLatin1String("auteurs")).toArray()) {
        ZMVAuthor author;
        author.fromMap(item.toObject().toVariantMap());
    }
    for (const QJsonValue &item : reply.value(QLatin1String("softwares")).toArray()) {
        ZMVSoftware software;
        software.fromMap(item.toObject().toVariantMap());
    }
    return 0;
}
