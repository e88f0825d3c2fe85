#pragma once
// Exception roots of the whole program. Every error carries a message fit for the
// user and, separately, a technical detail; each layer adds subclasses.
#include <QString>
#include <stdexcept>

class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString &message, const QString &detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail) {}
    const QString &message() const { return m_message; }
    const QString &detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// Bad outside input (packets, frames, files): carries the byte offset where decoding stopped.
class EDecodeError : public EAppError {
public:
    EDecodeError(const QString &message, qint64 offset)
        : EAppError(message, QStringLiteral("at byte %1").arg(offset)), m_offset(offset) {}
    qint64 offset() const { return m_offset; }

private:
    qint64 m_offset;
};

// A zlib stream that is corrupt, truncated or states an impossible length.
class EDecompressionError : public EAppError {
public:
    using EAppError::EAppError;
};

// A stream read past its end (for example a packed packet shorter than its length word).
class EReadError : public EAppError {
public:
    using EAppError::EAppError;
};

// A filter or sort text that does not parse: carries the 1-based character position.
class EFilterError : public EAppError {
public:
    EFilterError(const QString &message, int position)
        : EAppError(message, QStringLiteral("at position %1").arg(position)), m_position(position) {}
    int position() const { return m_position; }

private:
    int m_position;
};

// Misuse of a dataset (no such field, wrong state, closed dataset...).
class EDatabaseError : public EAppError {
public:
    using EAppError::EAppError;
};

// Misuse of a string list: an index out of range, Insert on a sorted list, a duplicate
// added where duplicates raise an error.
class EListError : public EAppError {
public:
    using EAppError::EAppError;
};

// A broken invariant: a bug, reported with its place, never an abort.
class EInternalError : public EAppError {
public:
    EInternalError(const QString &message, const char *file, int line)
        : EAppError(message, QStringLiteral("%1:%2").arg(QString::fromUtf8(file)).arg(line)) {}
};
#define TESMORA_INTERNAL_ERROR(msg) EInternalError((msg), __FILE__, __LINE__)

// Thrown to unwind quietly: the user has already been told, or cancelled.
class EAbort : public EAppError {
public:
    EAbort() : EAppError(QStringLiteral("Operation aborted")) {}
};
