#pragma once
// Several calls in one round trip. Over a slow link every call costs a round trip; calls that
// do not need each other's answers can travel together instead, without their wrappers being
// written anew:
//
//     TServerCallBatch batch(context);
//     batch.Add([&] { CallInterfaceSyncModuleTable(context, customers, stamp, index, packet); });
//     batch.Add([&] { CallGetUnAuditOrderCount(context, moduleNo); });
//     batch.Send();
//
// Add runs its function at once with the connection recording: the first request the function
// makes is noted (its method, parameters and request identity) instead of being sent, and the
// function leaves there; it resets, shows and hands over nothing. A read whose reply is kept
// already (sent together before, while that batch lives) does not travel again: its call takes
// that reply when the function runs (unless a write goes with the calls and drops the kept
// reads; then it travels with them). Send writes every noted request in one write (with the
// preparations of methods the connection has not prepared yet), reads every reply and keeps
// them on the connection under their request; then it runs each
// added function for real, in order, and each call finds its reply kept: the same decoding,
// version check, boxes and outputs as a call sent alone, without the network. A later call of
// the very same request, while the batch lives, takes a kept reply too (a step can so fetch
// ahead what a later step asks, Prefetch). A write's reply answers one call; a read's answers
// every equal call until a write goes out.
//
// Kept replies are dropped when a request that writes goes out, when the connection closes and
// when the batch ends, so that a reply is never older than a write sent after it. A call the
// server refused keeps its refusal: its own call shows its box, the others go on. When the
// connection fails during Send, nothing is kept and the functions run one by one with their
// usual two attempts; a write among them carries the identity it was sent with, so a write the
// server applied is answered from its receipt instead of being applied twice.
//
// Writes may be added too, in their order: the server answers one connection's requests in
// turn, so a read behind a write sees what the write did. A function whose calls depend on an
// earlier call's answer gets only its first request sent ahead; the rest go when it runs.
#include "server/servercallcontext.h"

#include <functional>
#include <vector>

class TServerCallBatch {
public:
    explicit TServerCallBatch(TServerCallContext &context);
    ~TServerCallBatch();
    TServerCallBatch(const TServerCallBatch &) = delete;
    TServerCallBatch &operator=(const TServerCallBatch &) = delete;

    void Add(std::function<void()> call);
    // Sends the first request `call` makes with the others, but Send does not run it: its reply
    // stays kept for the equal call a later step makes while the batch lives (and is dropped
    // unused when a write goes out first, or the request turns out otherwise).
    void Prefetch(std::function<void()> call);
    // Sends what was added and runs the functions; a batch is sent once.
    void Send();

private:
    struct TItem {
        std::function<void()> call;
        bool done = false; // it finished while it was added, without a server call
    };
    TServerCallContext &m_context;
    bool Record(TItem &item);

    std::vector<TItem> m_items;
    std::vector<TRpcRecordedCall> m_recorded;
    bool m_sent = false;
};
