// A hint for large buffers read or written at random (hash tables, scatter
// targets): back them with huge pages where the system offers them on
// request (Linux transparent huge pages in "madvise" mode), which spares a
// page-table walk on most accesses. Elsewhere, or for small buffers, it does
// nothing. Pure C++: no Python here.
#pragma once

#include <cstddef>

#include "support/alloc.h"

namespace tamsel {

// Advises the whole pages inside [data, data + bytes); call it before the
// buffer is first written, since pages already touched keep their size.
void prefer_huge_pages(const void* data, std::size_t bytes) noexcept;

// Resizes an empty `v` to `count` value-initialised items, advising its
// storage first.
template <class T>
void resize_huge(Vec<T>& v, std::size_t count) {
  v.reserve(count);
  prefer_huge_pages(v.data(), count * sizeof(T));
  v.resize(count);
}

}  // namespace tamsel
