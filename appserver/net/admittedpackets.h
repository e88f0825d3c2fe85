#pragma once
// The packed packets of a request, checked and unpacked before its call waits for its turn:
// unpacking a large packet then holds up no other client's call, and a packet whose stated
// size is more than its method takes is refused before a byte of it is inflated (a megabyte
// of zeros may state, and inflate to, a gigabyte).
//
// The methods find a packet unpacked here through UnpackedPacket, by the bytes it came in
// (copies of a packet share them), while a TAdmittedPackets::TScope lives on their thread;
// a packet not found there (a method called directly, as tests and the seed tool do) is
// unpacked at that moment.
#include "foundation/packing.h"
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcvalue.h"

#include <QByteArray>
#include <vector>

class TAdmittedPackets {
public:
    TAdmittedPackets() = default;
    // Unpacks every packed In packet of the request (none when `unpack` is false: a call
    // without a log-in, whose method checks its caller before it reads a packet); EServerError,
    // before any is unpacked, for a packet coming in (In or Var) that states more than
    // `maxBytes` unpacked (the method's name and both sizes in its text). Null and empty
    // packets stay as they are.
    TAdmittedPackets(const TRpcMethod &method, const std::vector<TRpcValue> &values, qint64 maxBytes,
                     bool unpack = true);

    // The unpacked form of a packet of the request; nullptr when it is not one of them.
    const TPacketVariant *Find(const TRpcPacket &packet) const;

    // Makes these the packets UnpackedPacket finds on this thread while it lives.
    class TScope {
    public:
        explicit TScope(const TAdmittedPackets &packets);
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        const TAdmittedPackets *m_before;
    };

    // The unpacked size a packed packet states (its first four bytes); 0 when it has fewer.
    static quint32 StatedSize(const QByteArray &packed);

private:
    struct TEntry {
        const char *bytes;
        qsizetype size;
        TPacketVariant unpacked;
    };
    std::vector<TEntry> m_entries;
};

// A packed packet of the request being served, unpacked: the form admitted before the call
// took its turn when there is one, else unpacked now.
TPacketVariant UnpackedPacket(const TRpcPacket &packet);
