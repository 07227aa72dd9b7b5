// A hint that memory at `p` will be read soon. On x86 the instruction is
// issued directly: GCC 12 drops __builtin_prefetch on addresses computed
// through a hash or loaded from memory, which are exactly the scattered reads
// worth hiding. Never faults, whatever `p` is. Pure C++: no Python here.
#pragma once

namespace tamsel {

inline void prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace tamsel
