// Internal failures: a broken invariant throws InternalFailure, carrying its
// message and source location; the binding frame reports it on standard error
// and raises the module's BaseException subclass. Pure C++: no Python here.
#pragma once

#include <source_location>
#include <string>

namespace tamsel {

struct InternalFailure {
  std::string message;
  std::source_location where;
};

[[noreturn]] void internal_failure(std::string message,
                                   std::source_location where = std::source_location::current());

}  // namespace tamsel

#define TAMSEL_CHECK(cond, message) \
  do { \
    if (!(cond)) [[unlikely]] \
      ::tamsel::internal_failure(message); \
  } while (0)
