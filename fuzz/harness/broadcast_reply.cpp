// The replies of a broadcast network setting: the devices a search finds (the reply's list of
// entries) and the answer that accepts a set packet.
#include "core/tool/json_input.h"
#include "system_setting/broadcast/broadcast_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    broadcast_protocol::Json reply;
    try {
        reply = json_input::parse(reinterpret_cast<const char *>(data), size);
    } catch (const json_input::Error &) {
        return 0;
    }
    const QString sn = broadcast_protocol::snHex(QStringLiteral("QV58A0001"));
    for (int packNo : {0, 1, 255, 256})
        (void)broadcast_protocol::replyMatches(reply, sn, packNo);
    // A search reply lists the devices in custom.printerlist.
    broadcast_protocol::Json entries;
    if (reply.is_object() && reply.contains("custom") && reply["custom"].is_object())
        entries = reply["custom"].value("printerlist", broadcast_protocol::Json());
    if (entries.is_array()) {
        for (const auto &entry : entries) {
            try {
                const broadcast_protocol::Device device = broadcast_protocol::Device::fromMap(entry);
                (void)device.toJson();
                (void)broadcast_protocol::packetHead(broadcast_protocol::snHex(device.sn));
            } catch (const std::exception &) {
            }
        }
    }
    return 0;
}
