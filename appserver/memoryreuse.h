#pragma once
// The stand-in's memory rule is the platform's (the client keeps it too).
#include "platform/memoryreuse.h"
