// Rendering of attribute names in error messages: the name in double quotes
// with quotes, backslashes, \t \r \n \0 escaped and every non-printable or
// grapheme-extending character written as \u{hex}. Pure C++: no Python here.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "graph/core_graph.h"

namespace tamsel::graph {
namespace {

struct CodeRange {
  std::uint32_t lo, hi;
};

constexpr CodeRange ESCAPED[] = {
#include "graph/escape_table.inc"
};

bool must_escape(std::uint32_t cp) {
  auto it = std::upper_bound(std::begin(ESCAPED), std::end(ESCAPED), cp,
                             [](std::uint32_t c, const CodeRange& r) { return c < r.lo; });
  return it != std::begin(ESCAPED) && cp <= (it - 1)->hi;
}

// Decodes one UTF-8 sequence at s[i]; invalid bytes decode as themselves.
std::uint32_t decode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  std::uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

}  // namespace

std::string quoted_name(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const std::uint32_t cp = decode(utf8, i);
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (must_escape(cp)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", cp);
      out += buf;
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

ErrorValue attribute_not_converted(std::string_view name) {
  return not_implemented("edge attribute " + quoted_name(name) + " was not converted");
}

}  // namespace tamsel::graph
