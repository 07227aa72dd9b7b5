// The one statement of a method's or module function's signature: its text
// signature as the interpreter shows it ("name($self, a, b=None)" or
// "name(a, b=None)") and its docstring, given as template arguments. The
// parameter names, their count, the number required, the qualified name of
// the argument errors, the binding, the name in each conversion's note
// (Args::to) and the method-table row all follow from that text at compile
// time, so they cannot disagree.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "py/bind.h"

namespace tamsel::py {

// A string literal usable as a template argument.
template <std::size_t N>
struct Text {
  char chars[N]{};
  consteval Text(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

namespace signature_detail {

// Character loops rather than std::string_view's find and compare, whose
// library forms are not constant expressions under GCC's undefined-behaviour
// sanitizer (it checks the pointers they pass to the character traits).
constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

constexpr bool equal_at(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() < at || s.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (s[at + i] != word[i]) return false;
  return true;
}

constexpr std::size_t find(std::string_view s, std::string_view word) {
  for (std::size_t at = 0; at < s.size(); ++at)
    if (equal_at(s, at, word)) return at;
  return NOT_FOUND;
}

constexpr bool equal(std::string_view a, std::string_view b) { return a.size() == b.size() && equal_at(a, 0, b); }

constexpr bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// One parameter of a text signature: its name, and whether it has a default.
struct Param {
  std::string_view name;
  bool optional;
};

// The parsed form of a text signature. Malformed text (no parentheses, an
// entry that is not an identifier, `$self` anywhere but first, a required
// parameter after an optional one) is a compile-time error: the constructor
// throws, which is not allowed in a constant expression.
template <std::size_t MaxParams>
struct ParsedSignature {
  std::string_view name;
  bool method = false;  // starts with $self
  std::size_t count = 0;
  std::size_t required = 0;
  std::array<Param, MaxParams> params{};

  consteval explicit ParsedSignature(std::string_view text) {
    const std::size_t open = find(text, "(");
    if (open == NOT_FOUND || text.back() != ')') throw "a text signature is name(parameters)";
    name = text.substr(0, open);
    if (!is_identifier(name)) throw "the signature's name is not an identifier";
    std::string_view rest = text.substr(open + 1, text.size() - open - 2);
    bool first = true;
    while (!rest.empty()) {
      const std::size_t comma = find(rest, ", ");
      std::string_view item = rest.substr(0, comma);
      rest = comma == NOT_FOUND ? std::string_view{} : rest.substr(comma + 2);
      if (first && equal(item, "$self")) {
        method = true;
        first = false;
        continue;
      }
      first = false;
      const std::size_t eq = find(item, "=");
      const bool optional = eq != NOT_FOUND;
      const std::string_view pname = item.substr(0, eq);
      if (!is_identifier(pname)) throw "a parameter name is not an identifier";
      if (!optional && count > required) throw "a required parameter follows an optional one";
      if (count == MaxParams) throw "more parameters than counted";
      params[count++] = Param{pname, optional};
      if (!optional) ++required;
    }
  }
};

// Number of parameters besides $self: one more than the commas, less one
// for $self, none for "()".
consteval std::size_t count_params(std::string_view text) {
  const std::size_t open = find(text, "(");
  if (open == NOT_FOUND || text.size() < open + 2) throw "a text signature is name(parameters)";
  const std::string_view inner = text.substr(open + 1, text.size() - open - 2);
  if (inner.empty()) return 0;
  std::size_t n = 1;
  for (char c : inner) n += c == ',';
  return equal_at(inner, 0, "$self") ? n - 1 : n;
}

}  // namespace signature_detail

// The signature of one callable. `Owner` is the class name ("CoreGraph",
// "AllPaths") for a method and "" for a module function; `Decl` its text
// signature; `Doc` its docstring ("" for none).
template <Text Owner, Text Decl, Text Doc = "">
struct Signature {
 private:
  static constexpr std::size_t MAX = signature_detail::count_params(Decl.view());
  static constexpr signature_detail::ParsedSignature<MAX> PARSED{Decl.view()};
  static_assert(PARSED.method == !Owner.view().empty(), "methods start with $self, module functions do not");

  // Every text the row and the errors point at, NUL-terminated: the name,
  // the qualified name, the docstring, then the parameter names.
  static constexpr std::size_t NAME_LEN = PARSED.name.size();
  static constexpr std::size_t QUAL_LEN = Owner.view().empty() ? NAME_LEN : Owner.view().size() + 1 + NAME_LEN;
  static constexpr std::string_view SEPARATOR = "\n--\n\n";
  static constexpr std::size_t DOC_LEN = Decl.view().size() + SEPARATOR.size() + Doc.view().size();

  static consteval std::size_t names_size() {
    std::size_t s = 0;
    for (std::size_t i = 0; i < MAX; ++i) s += PARSED.params[i].name.size() + 1;
    return s;
  }

  struct Texts {
    std::array<char, NAME_LEN + 1> name{};
    std::array<char, QUAL_LEN + 1> qualified{};
    std::array<char, DOC_LEN + 1> doc{};
    std::array<char, names_size() + 1> names{};
    std::array<std::size_t, MAX + 1> starts{};
  };

  static consteval Texts make_texts() {
    Texts t;
    auto put = [](auto& out, std::size_t at, std::string_view s) {
      for (char c : s) out[at++] = c;
      return at;
    };
    put(t.name, 0, PARSED.name);
    std::size_t q = 0;
    if (!Owner.view().empty()) {
      q = put(t.qualified, 0, Owner.view());
      t.qualified[q++] = '.';
    }
    put(t.qualified, q, PARSED.name);
    put(t.doc, put(t.doc, put(t.doc, 0, Decl.view()), SEPARATOR), Doc.view());
    std::size_t at = 0;
    for (std::size_t i = 0; i < MAX; ++i) {
      t.starts[i] = at;
      at = put(t.names, at, PARSED.params[i].name) + 1;
    }
    return t;
  }

  static constexpr Texts TEXTS = make_texts();

  static constexpr std::array<const char*, MAX + 1> make_params() {
    std::array<const char*, MAX + 1> p{};
    for (std::size_t i = 0; i < MAX; ++i) p[i] = TEXTS.names.data() + TEXTS.starts[i];
    return p;
  }
  static constexpr std::array<const char*, MAX + 1> PARAMS = make_params();

 public:
  static constexpr int count = static_cast<int>(PARSED.count);
  static constexpr int required = static_cast<int>(PARSED.required);
  static_assert(PARSED.count == MAX);
  static_assert(MAX <= 64, "the binder names at most 64 missing arguments");

  // The callable's name ("neighbors"), the name its argument errors use
  // ("CoreGraph.neighbors", "build_graph") and its docstring with the text
  // signature in front, as the interpreter reads it.
  static constexpr const char* name() { return TEXTS.name.data(); }
  static constexpr const char* qualified_name() { return TEXTS.qualified.data(); }
  static constexpr const char* doc() { return TEXTS.doc.data(); }
  // The name of parameter i (0 for the first after $self).
  static constexpr const char* param(int i) { return PARAMS[static_cast<std::size_t>(i)]; }

  // The C function a table row of this signature calls: the fast calling
  // convention with keywords for a signature with parameters, the
  // no-argument one otherwise. A header declares a wrapper with it
  // (`BfsLengthsSig::Wrapper bfs_lengths;`); the definition spells it out.
  using Wrapper = std::conditional_t<count == 0, PyObject*(PyObject*, PyObject*) noexcept,
                                     PyObject*(PyObject*, PyObject* const*, Py_ssize_t, PyObject*) noexcept>;

  // Binds the fast-call arguments of one call.
  static Args<Signature> bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
    requires(count > 0)
  {
    Args<Signature> a;
    bind_arguments(BindSpec{qualified_name(), PARAMS.data(), count, required}, args, nargs, kwnames, a.slot);
    return a;
  }

  // The method-table row for the wrapper `Fn`, of the calling convention
  // of `Wrapper`.
  template <auto Fn>
  static PyMethodDef row() {
    if constexpr (count == 0) {
      static_assert(std::is_same_v<decltype(Fn), Wrapper*>,
                    "a signature without parameters needs a METH_NOARGS function");
      return {name(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(Fn)), METH_NOARGS, doc()};
    } else {
      static_assert(std::is_same_v<decltype(Fn), Wrapper*>,
                    "a signature with parameters needs a METH_FASTCALL | METH_KEYWORDS function");
      return {name(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(Fn)),
              METH_FASTCALL | METH_KEYWORDS, doc()};
    }
  }
};

}  // namespace tamsel::py
