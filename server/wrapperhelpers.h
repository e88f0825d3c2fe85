#pragma once
// Pieces the server-method wrappers share: packing what goes out, loading what comes
// back, and the procedure for a method that answers one value.
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "server/servercall.h"

#include <functional>

namespace ServerWrappers {

// The packed form of an outgoing packet (Null and empty pass unchanged).
inline TPacketVariant Packed(const TPacketVariant &packet)
{
    return CompressVariantData(packet);
}

// The whole data of a dataset, packed; a closed dataset sends Null.
inline TPacketVariant PackedData(const TClientDataSet &dataSet)
{
    return dataSet.Active() ? Packed(TPacketVariant(dataSet.Data())) : TPacketVariant();
}

// Posts an edit or insert in progress so that it travels with the data.
inline void PostPending(TClientDataSet &dataSet)
{
    dataSet.CheckBrowseMode();
}

// Unpacks a reply packet and makes it the whole data of the dataset (Null closes it).
inline void LoadReply(TClientDataSet &dataSet, const TPacketVariant &reply)
{
    const TPacketVariant unpacked = DecompressVariantData(reply);
    dataSet.SetData(unpacked ? QByteArrayView(*unpacked) : QByteArrayView());
}

// Runs a method that answers one value. The answer reaches the caller only after an
// accepted version; otherwise the caller gets `resetValue` (the starting value, which is
// also the value after a failure).
template <class T>
T CallForValue(TServerCallContext &context, T resetValue,
               const std::function<T(TServerMethodsBaseClient &, qint32 &versionNo)> &call)
{
    T answer = resetValue;
    T pending = resetValue;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) { pending = call(GetServerMethods(context), versionNo); };
    steps.accept = [&] { answer = std::move(pending); };
    RunServerCall(context, steps);
    return answer;
}

// Runs a method that answers a packet the caller receives unpacked. Unpacking is part of
// the attempt (a corrupt reply fails it); `packet` changes only after an accepted version,
// and `alsoAccept` then hands the other outputs over.
inline void CallForPacket(TServerCallContext &context, TPacketVariant &packet,
                          const std::function<TPacketVariant(TServerMethodsBaseClient &, qint32 &)> &call,
                          const std::function<void()> &alsoAccept = {})
{
    TPacketVariant reply;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { reply.reset(); };
    steps.call = [&](qint32 &versionNo) { reply = call(GetServerMethods(context), versionNo); };
    steps.accept = [&] {
        TPacketVariant unpacked = DecompressVariantData(reply);
        packet = std::move(unpacked);
        if (alsoAccept)
            alsoAccept();
    };
    RunServerCall(context, steps);
}

} // namespace ServerWrappers
