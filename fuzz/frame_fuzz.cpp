// Remote-call frames from an untrusted peer. The first byte picks the side:
//   odd:  the server's side. The rest is a byte stream cut into frames (in slices of a
//         size the first byte also picks, with a small frame limit so the limit is
//         reached), each frame dispatched to a server that answers every method with
//         default values; every method counts as prepared so calls reach the decoder.
//   even: the client's side. The rest is one reply payload, read against the method the
//         first byte names, and as a request. Each is decoded twice: copying every value,
//         and handing the payload's buffer over to a packet (from one byte on, so small
//         inputs reach that path); both must agree.
// Whatever the input, decoding ends in a reply or a decode error: never a crash, a
// hang or an allocation the input did not pay for.
#include "platform/errors.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcdispatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

class TDefaultMethods final : public TServerMethodsBase {
protected:
    bool Intercept(const TRpcMethod &method, std::vector<TRpcValue> &, std::optional<TRpcValue> &result) override
    {
        if (method.result)
            result = RpcDefaultValue(*method.result);
        return true;
    }
};

void ServerSide(uint8_t mode, const char *data, size_t size)
{
    TDefaultMethods methods;
    TRpcDispatcher dispatcher(methods);
    TRpcServerSession session;
    session.prepared.set();
    TRpcFrameBuffer frames(64 * 1024);
    const size_t slice = size_t(mode >> 1) + 1;
    try {
        for (size_t at = 0; at < size; at += slice) {
            frames.Append(data + at, qsizetype(std::min(slice, size - at)));
            while (std::optional<QByteArray> payload = frames.TakeFrame()) {
                // Both ways in: the payload's bytes, or the payload itself.
                const TRpcDispatchResult result =
                    mode & 2 ? dispatcher.Handle(session, std::move(*payload))
                             : dispatcher.Handle(session, payload->constData(), size_t(payload->size()));
                if (result.close)
                    return;
            }
        }
    } catch (const EDecodeError &) {
        // a header the server refuses: it answers and closes
    }
}

template <class Decode>
std::optional<TRpcMessage> Attempt(Decode &&decode)
{
    try {
        return decode();
    } catch (const EDecodeError &) {
        return std::nullopt;
    }
}

void ExpectSame(const std::optional<TRpcMessage> &copied, const std::optional<TRpcMessage> &taken)
{
    if (copied.has_value() != taken.has_value())
        std::abort();
    if (copied && (copied->kind != taken->kind || copied->method != taken->method || copied->values != taken->values ||
                   copied->signature != taken->signature || copied->errorText != taken->errorText ||
                   copied->closing != taken->closing))
        std::abort();
}

void ClientSide(uint8_t mode, const char *data, size_t size)
{
    const TRpcMethod &method = *ServerMethodByNumber(int(mode >> 1) % ServerMethodCount + 1);
    ExpectSame(Attempt([&] { return DecodeRpcReply(data, size, method); }),
               Attempt([&] { return DecodeRpcReply(QByteArray(data, qsizetype(size)), method, 1); }));
    ExpectSame(Attempt([&] { return DecodeRpcRequest(data, size); }),
               Attempt([&] { return DecodeRpcRequest(QByteArray(data, qsizetype(size)), 1); }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    if (mode & 1)
        ServerSide(mode, rest, size - 1);
    else
        ClientSide(mode, rest, size - 1);
    return 0;
}
