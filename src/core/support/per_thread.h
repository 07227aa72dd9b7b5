// Per-thread state that the C runtime makes lazily, made up front.
//
// The C++ runtime keeps each thread's exception state (caught and uncaught
// exceptions) in thread-local storage of its shared library. A library loaded
// with dlopen, as an extension module and its C++ runtime are, gets each
// thread's block of that storage from malloc on the thread's first access,
// and when malloc fails there the C library ends the process with status 127
// and its own text instead of our report. The first throw on a thread would
// be that first access, and a throw is exactly what a failed Python
// allocation starts. prepare_thread() makes those blocks at a point where a
// failure can still be reported: the call frame runs it on entry and every
// pool worker before its first piece.
//
// Every thread_local of the module is either trivial and declared with
// TAMSEL_STATIC_TLS (placed in the static block that the C library reserves
// for each thread when it is made, so it is never allocated lazily), or is
// made here, because a thread_local with a constructor or destructor
// allocates on first use too (its destructor is registered per thread).
// Pure C++: no Python here.
#pragma once

// Places a trivial thread_local in the static thread-local block, which every
// thread gets when it is made: reading or writing it never allocates.
#define TAMSEL_STATIC_TLS [[gnu::tls_model("initial-exec")]]

namespace tamsel {

// Makes the calling thread's lazily allocated runtime state once; later calls
// on the thread return at once. When the memory for it cannot be had, ends
// the process with "memory allocation of N bytes failed".
void prepare_thread() noexcept;

}  // namespace tamsel
