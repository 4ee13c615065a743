// A heap on huge pages, for memory that is filled at once: a loaded library's records and the
// text of its answer. Every first touch of a fresh 4 KiB page is a fault, and on a busy (or
// virtualised) machine each fault costs tens of microseconds: loading a library of 100,000 articles
// touched 150,000 fresh pages, which at a load of 30 made the page faults alone as long as the rest
// of the load. A 2 MiB page takes one fault where 4 KiB pages take 512.
//
// The C library's allocator asks for huge pages only when the tunable glibc.malloc.hugetlb=1 is
// set before the process starts (no call changes it later), so the program starts itself again
// once with that tunable. The allocator then grows its heap in whole 2 MiB pages and asks the
// system to back them and its large blocks with huge pages.
#pragma once

namespace kavri {

// At the start of main: when GLIBC_TUNABLES is unset, starts this executable again (same process,
// same arguments) with glibc.malloc.hugetlb=1, and in the new process removes the variable again,
// so that the processes it starts inherit the environment it was given. A set variable, even an
// empty one, is the user's choice (GLIBC_TUNABLES= kavri keeps the usual heap, as a debugger
// that does not follow exec needs) and is kept. Returns when the process goes on as it is: in
// the new process, when nothing was to change, or when the new start failed. Builds with a
// sanitizer's allocator do nothing.
void start_with_huge_page_heap(char** argv) noexcept;

}  // namespace kavri
