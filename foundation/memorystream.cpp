/*
 * Implements TMemoryStream over one QByteArray and a position that may lie past its end. Reads
 * copy out from the position and stop short or throw at the end. Write grows the array through
 * SetSize, which zero-fills the new bytes. CopyFrom moves bytes from another stream or from
 * itself, and the file routines load or save the whole array.
 */
#include "foundation/memorystream.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>

void TMemoryStream::SetSize(qint64 size)
{
    if (size < 0)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("Negative stream size %1").arg(size));
    const qint64 old = m_bytes.size();
    m_bytes.resize(size);
    // resize leaves the added bytes unset, so they are zeroed: growing from 4 to 10 bytes zeroes
    // bytes 4 to 9.
    if (size > old)
        std::memset(m_bytes.data() + old, 0, size_t(size - old));
    // A cut pulls the position back to the new end; growing leaves the position where it is.
    if (m_position > size)
        m_position = size;
}

void TMemoryStream::SetPosition(qint64 position)
{
    if (position < 0)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("Negative stream position %1").arg(position));
    m_position = position;
}

qint64 TMemoryStream::Seek(qint64 offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::Beginning:
        SetPosition(offset);
        break;
    case TSeekOrigin::Current:
        SetPosition(m_position + offset);
        break;
    case TSeekOrigin::End:
        SetPosition(Size() + offset);
        break;
    }
    return m_position;
}

qint64 TMemoryStream::Read(void *buffer, qint64 count)
{
    if (count <= 0 || m_position >= Size())
        return 0;
    // A short read: with 10 bytes and position 7, a request for 5 copies 3 bytes and returns 3.
    const qint64 n = std::min(count, Size() - m_position);
    std::memcpy(buffer, m_bytes.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

void TMemoryStream::ReadBuffer(void *buffer, qint64 count)
{
    // Checked up front, so a failing ReadBuffer copies nothing and leaves the position unchanged.
    if (count < 0 || m_position + count > Size())
        throw EReadError(QStringLiteral("Stream read error"),
                         QStringLiteral("%1 bytes wanted at %2 of %3").arg(count).arg(m_position).arg(Size()));
    Read(buffer, count);
}

QByteArray TMemoryStream::ReadBytes(qint64 count)
{
    if (count <= 0 || m_position >= Size())
        return {};
    const qint64 n = std::min(count, Size() - m_position);
    QByteArray out = m_bytes.mid(m_position, n);
    m_position += n;
    return out;
}

qint64 TMemoryStream::Write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    // Growing through SetSize zero-fills any gap when the position lies past the end: writing 2
    // bytes at position 8 into a 5-byte stream gives size 10 with bytes 5 to 7 zero.
    if (m_position + count > Size())
        SetSize(m_position + count);
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(count));
    m_position += count;
    return count;
}

qint64 TMemoryStream::CopyFrom(TMemoryStream &source, qint64 count)
{
    // Count 0 rewinds the source, so a whole copy does not depend on where the source was left.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0 || source.Position() + count > source.Size())
        throw EReadError(QStringLiteral("Stream read error"),
                         QStringLiteral("%1 bytes wanted at %2 of %3").arg(count).arg(source.Position()).arg(source.Size()));
    if (&source == this) {
        // As with a file: read (which moves the position on), then write there.
        const QByteArray chunk = m_bytes.mid(m_position, count);
        m_position += count;
        return Write(chunk);
    }
    Write(source.m_bytes.constData() + source.m_position, count);
    source.m_position += count;
    return count;
}

void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

void TMemoryStream::SetBytes(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    m_position = 0;
}

QByteArray TMemoryStream::TakeBytes()
{
    m_position = 0;
    return std::exchange(m_bytes, QByteArray());
}

void TMemoryStream::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open file \"%1\"").arg(fileName), file.errorString());
    SetBytes(file.readAll());
}

void TMemoryStream::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EAppError(QStringLiteral("Cannot create file \"%1\"").arg(fileName), file.errorString());
    // A short write or a failed flush also throws, so a partly written file is not reported as
    // saved.
    if (file.write(m_bytes) != m_bytes.size() || !file.flush())
        throw EAppError(QStringLiteral("Cannot write file \"%1\"").arg(fileName), file.errorString());
}
