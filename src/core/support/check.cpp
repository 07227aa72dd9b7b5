// Out-of-line construction of internal failures (kept off the hot paths).
#include "support/check.h"

namespace tamsel {

void internal_failure(std::string message, std::source_location where) {
  throw InternalFailure{std::move(message), where};
}

}  // namespace tamsel
