#include "server/servercallcontext.h"

TServerCallContext::TServerCallContext() : Ui(&m_silentUi) {}

TServerCallContext::~TServerCallContext()
{
    // The proxy's commands refer to the connection: free them first.
    ServerMethodsClient.reset();
}

TServerCallContext &ProgramServerCallContext()
{
    static TServerCallContext context;
    return context;
}
