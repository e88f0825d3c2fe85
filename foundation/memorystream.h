#pragma once
// TMemoryStream: a growable byte buffer with a read/write position, the pooled stream kind
// and the working buffer of packet packing. Reads past the end are short (Read) or raise
// EReadError (ReadBuffer); writes past the end grow the buffer, a gap filled with zeros.
#include "platform/errors.h"

#include <QByteArray>
#include <QString>

enum class TSeekOrigin { Beginning, Current, End };

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    qint64 Size() const { return m_bytes.size(); }
    // Grows with zeros or cuts; a position past the new end moves to the end.
    void SetSize(qint64 size);
    qint64 Position() const { return m_position; }
    void SetPosition(qint64 position); // 0 or more; may lie past the end
    qint64 Seek(qint64 offset, TSeekOrigin origin);

    qint64 Read(void *buffer, qint64 count);        // bytes actually read
    void ReadBuffer(void *buffer, qint64 count);    // all or EReadError
    QByteArray ReadBytes(qint64 count);             // up to count bytes
    qint64 Write(const void *buffer, qint64 count); // always count
    qint64 Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // Copies count bytes from source's position on; count 0 copies the whole source from
    // its start. Raises EReadError when source holds fewer bytes.
    qint64 CopyFrom(TMemoryStream &source, qint64 count);

    void Clear();                                   // size 0, position 0
    const QByteArray &Bytes() const { return m_bytes; }
    void SetBytes(QByteArray bytes);                // replaces the contents, position 0
    QByteArray TakeBytes();                         // moves the contents out, leaves it empty

    void LoadFromFile(const QString &fileName);     // position 0; errors raise EAppError
    void SaveToFile(const QString &fileName) const;

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};
