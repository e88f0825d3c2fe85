#pragma once
// Errors of remote calls. Both derive from EAppError, so the call layer's one
// catch sees every way a call can fail: the connection (refused, lost, timed
// out, garbage on the wire) or the server (a method that raised an error).
#include "platform/errors.h"

// The connection failed: refused, closed by the peer, timed out, or a frame that
// cannot be sent or read. The connection is no longer usable.
class ETransportError : public EAppError {
public:
    using EAppError::EAppError;
};

// The server ran the request and answered with an error; the message is the server's text.
class EServerError : public EAppError {
public:
    using EAppError::EAppError;
};
