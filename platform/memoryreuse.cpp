#include "platform/memoryreuse.h"

#include <malloc.h>

void KeepFreedMemoryForReuse()
{
    // Large blocks from the heap rather than from mappings of their own, which free()
    // would unmap; every thread on the one heap, whose free space past this size only goes
    // back to the system.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}
