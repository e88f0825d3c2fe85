#pragma once
// A full load of a million rows builds about a hundred megabytes of columns and as much
// packet. Left to the defaults, such blocks come from fresh pages that the kernel maps in
// one fault at a time and takes back when they are freed; on a virtual machine faulting a
// page in costs more than filling it, so every large reply paid for its memory again. The
// stand-in keeps the memory it frees in its heap instead, and the next reply reuses pages
// already mapped (the price: the process keeps the size of its largest reply).
void KeepFreedMemoryForReuse();
