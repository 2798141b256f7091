/*
 * Turns one encoded call into one encoded reply. HandleServiceMessage decodes the bytes,
 * HandleServiceCall matches the method name and runs the matching service_control operation on the
 * context's manager, and the result is encoded on the way back. Start, stop and install wait in
 * place, so the reply exists only once they have returned.
 */
#include "service_calls.h"

#include "engine/codec/codec_error.h"

namespace service_calls {

using engine::MethodResult;
using namespace service_control;

bool IsServiceMethod(const std::string &method)
{
    return method == "startService" || method == "IsServiceRunning" || method == "reStartService"
        || method == "InstallService";
}

MethodResult HandleServiceCall(const engine::MethodCall &call, ServiceContext &context)
{
    const std::string &name = context.definition.name;
    if (call.method == "startService") {
        context.out << "PCSUnitFlag : " << std::endl;
        StartServiceAndWait(context.manager, name);
        // The start's own result is dropped, so a caller learns whether the service came up by
        // asking IsServiceRunning.
        return MethodResult::success(std::int32_t(1));
    }
    if (call.method == "IsServiceRunning")
        return MethodResult::success(QueryServiceRunning(context.manager, name));
    if (call.method == "reStartService")
        return MethodResult::success(std::int32_t(RestartService(context.manager, name)));
    if (call.method == "InstallService") {
        InstallAndStartService(context.manager, context.definition);
        return MethodResult::success(std::int32_t(1));
    }
    return MethodResult::notImplemented();
}

engine::ByteBuffer HandleServiceMessage(const engine::ByteBuffer &message, ServiceContext &context)
{
    engine::MethodCall call;
    // Only decoding is guarded here: a CodecError becomes an error reply carrying its text and
    // empty details.
    try {
        call = engine::standard_method_codec::decodeMethodCall(message);
    } catch (const engine::CodecError &e) {
        return engine::standard_method_codec::encodeErrorEnvelope("malformed_call", std::string(e.what()), {});
    }
    return engine::standard_method_codec::encodeResult(HandleServiceCall(call, context));
}

} // namespace service_calls
