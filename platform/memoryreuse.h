#pragma once
// A full load of a million rows builds about a hundred megabytes of columns and as much
// packet. Left to the defaults, such blocks come from fresh pages that the kernel maps in
// one fault at a time and takes back when they are freed; on a virtual machine faulting a
// page in costs more than filling it (a first touch of 40 MB takes a quarter to half a
// second there, a second pass over the same pages 2 ms), so every large reply, and every
// large table the client loads, paid for its memory again. The stand-in and the client
// keep the memory they free in their heap instead, and the next large block reuses pages
// already mapped (the price: the process keeps the size of its largest work).
// Called first thing in main(), before any thread starts.
void KeepFreedMemoryForReuse();
