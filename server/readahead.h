#pragma once
// A read sent ahead with calls sent together (servercallbatch.h): noted while the batch is
// filled and never run by the batch itself; the step that later makes the very same call
// (method and every parameter) takes its reply, while the batch lives and no write or log-in
// went out in between. A read the step then does not make only cost the server its answer.
#include "server/servercallbatch.h"
#include "server/servercallcontext.h"

#include <functional>

inline void AddReadAhead(TServerCallBatch &batch, TServerCallContext &context, std::function<void()> call)
{
    batch.Add([&context, call = std::move(call)] {
        if (context.ServerConnection.Recorder())
            call();
    });
}
