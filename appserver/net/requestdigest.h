#pragma once
// The fingerprint of a writing request, under which the stand-in keeps its receipt: a repeat
// of the same request (the call layer's second attempt) is known by it. Every item goes in
// with its length first, so that no two requests run together into the same bytes.
#include "platform/rpc/rpcvalue.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <initializer_list>

class TRequestDigest {
public:
    void AddNumber(qint64 n)
    {
        const quint64 le = qToLittleEndian(quint64(n));
        m_hash.addData(QByteArrayView(reinterpret_cast<const char *>(&le), sizeof le));
    }
    void AddBytes(QByteArrayView bytes)
    {
        AddNumber(bytes.size());
        m_hash.addData(bytes);
    }
    void AddText(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        AddNumber(bytes.size());
        m_hash.addData(bytes);
    }
    // Each packet with its length first, -1 for Null.
    void AddPackets(std::initializer_list<const TRpcPacket *> packets)
    {
        for (const TRpcPacket *packet : packets) {
            AddNumber(*packet ? (*packet)->size() : -1);
            if (*packet)
                m_hash.addData(**packet);
        }
    }
    QByteArray Result() const { return m_hash.result(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
