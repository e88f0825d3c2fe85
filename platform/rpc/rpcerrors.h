#pragma once
// Errors of remote calls. Both derive from EAppError, so the call layer's one
// catch sees every way a call can fail: the connection (refused, lost, timed
// out, garbage on the wire) or the server (a method that raised an error).
#include "platform/errors.h"

// What went wrong with the connection, so that the call layer can tell the user in
// their language; the message stays the technical account of it.
enum class TTransportFailure {
    Other,       // a frame that cannot be sent or a reply out of turn
    Unreachable, // the server could not be connected (refused, unknown host, no accept in time)
    TimedOut,    // no answer within the time allowed
    Lost,        // the server closed the connection or it broke
    Cancelled,   // the user stopped waiting
    Busy,        // a call started while another one waits on the same connection
};

// The connection failed: refused, closed by the peer, timed out, or a frame that
// cannot be sent or read. The connection is no longer usable.
class ETransportError : public EAppError {
public:
    explicit ETransportError(const QString &message, TTransportFailure failure = TTransportFailure::Other)
        : EAppError(message), m_failure(failure) {}
    TTransportFailure failure() const { return m_failure; }

private:
    TTransportFailure m_failure;
};

// The server ran the request and answered with an error; the message is the server's text.
class EServerError : public EAppError {
public:
    using EAppError::EAppError;
    // The server closed the connection after the error (a request it could not take in, a
    // connection past its limits), as against refusing the call and serving on.
    bool ClosedConnection() const { return m_closedConnection; }
    EServerError &SetClosedConnection(bool closed)
    {
        m_closedConnection = closed;
        return *this;
    }

    // The error came with calls sent together and was kept for this call: the connection
    // served on and still holds the replies of the others.
    bool FromKeptReply() const { return m_fromKeptReply; }
    EServerError &SetFromKeptReply(bool kept)
    {
        m_fromKeptReply = kept;
        return *this;
    }

private:
    bool m_closedConnection = false;
    bool m_fromKeptReply = false;
};
