"""A method's signature is one statement (py/signature.h): the parameter
count, the binding, the name in each conversion's note and the method-table
row all follow from it, so that a wrapper that disagrees with its signature
does not compile. Each case compiles a small wrapper against the binding
layer's headers; the first must build and every other must be refused by the
compiler."""

import os
import shutil
import subprocess
import sysconfig
import tempfile
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CXX = os.environ.get("CXX") or shutil.which("g++") or shutil.which("c++")

PRELUDE = """
#include "lib/objects.h"
#include "py/signature.h"
namespace tamsel::lib {
"""

FAST = "(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept"
NOARGS = "(PyObject* self, PyObject*) noexcept"

# Each case: the wrapper, and the reason the compiler must give (None: it
# must build).
CASES = {
    "agrees": (None, f"""
using Sig = py::Signature<"CoreGraph", "f($self, a, b=None, c=False)", "Doc.">;
static_assert(Sig::count == 3 && Sig::required == 1);
Sig::Wrapper f;
PyObject* f{FAST} {{
  auto a = Sig::bind(args, nargs, kwnames);
  (void)self;
  (void)a.to<0>(py::to_position);
  (void)a.to<2>(py::to_flag_or, false);
  return a[1];
}}
using NoArgs = py::Signature<"CoreGraph", "g($self)">;
NoArgs::Wrapper g;
PyObject* g{NOARGS} {{ (void)self; return nullptr; }}
PyMethodDef rows[] = {{Sig::row<f>(), NoArgs::row<g>()}};
}}
"""),
    "index beyond the parameters": ("argument index beyond the signature", f"""
using Sig = py::Signature<"CoreGraph", "f($self, a, b=None, c=False)">;
PyObject* f{FAST} {{ auto a = Sig::bind(args, nargs, kwnames); (void)self; return a[3]; }}
}}
"""),
    "conversion beyond the parameters": ("argument index beyond the signature", f"""
using Sig = py::Signature<"CoreGraph", "f($self, a, b=None, c=False)">;
PyObject* f{FAST} {{
  auto a = Sig::bind(args, nargs, kwnames);
  (void)self;
  return a.to<3>(py::to_opt_u32_list) ? nullptr : a[0];
}}
}}
"""),
    "conversion naming its argument by hand": ("ArgName", f"""
using Sig = py::Signature<"CoreGraph", "f($self, a)">;
PyObject* f{FAST} {{
  auto a = Sig::bind(args, nargs, kwnames);
  (void)self;
  return py::to_position(a[0], "a") ? nullptr : a[0];
}}
}}
"""),
    "argument name made by hand": ("ArgName", f"""
using Sig = py::Signature<"CoreGraph", "f($self, a)">;
PyObject* f{FAST} {{
  auto a = Sig::bind(args, nargs, kwnames);
  (void)self;
  return py::to_position(a[0], py::ArgName("a")) ? nullptr : a[0];
}}
}}
"""),
    "no-argument function for parameters": ("needs a METH_FASTCALL | METH_KEYWORDS function", f"""
using Sig = py::Signature<"CoreGraph", "f($self, a)">;
PyObject* f{NOARGS} {{ (void)self; return nullptr; }}
const PyMethodDef row_f = Sig::row<f>();
}}
"""),
    "fast-call function for no parameters": ("needs a METH_NOARGS function", f"""
using Sig = py::Signature<"CoreGraph", "f($self)">;
PyObject* f{FAST} {{ (void)self; (void)args; (void)nargs; (void)kwnames; return nullptr; }}
const PyMethodDef row_f = Sig::row<f>();
}}
"""),
    "required after optional": ("a required parameter follows an optional one", """
using Sig = py::Signature<"CoreGraph", "f($self, a=None, b)">;
static_assert(Sig::count == 2);
}
"""),
    "method without $self": ("methods start with $self", """
using Sig = py::Signature<"CoreGraph", "f(a)">;
static_assert(Sig::count == 1);
}
"""),
}


def compiles(body):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "case.cpp")
        with open(path, "w") as f:
            f.write(PRELUDE + body)
        # The sanitizer build compiles the same headers with
        # -fsanitize=undefined, under which fewer library calls are constant.
        cmd = [CXX, "-std=c++20", "-fsyntax-only", "-fsanitize=undefined", f"-I{os.path.join(ROOT, 'src', 'core')}",
               f"-I{sysconfig.get_paths()['include']}", "-DPy_LIMITED_API=0x030B0000", path]
        return subprocess.run(cmd, capture_output=True, text=True)


@pytest.fixture(scope="module")
def results():
    if CXX is None:
        pytest.skip("no C++ compiler")
    with ThreadPoolExecutor() as pool:
        return dict(zip(CASES, pool.map(lambda c: compiles(CASES[c][1]), CASES)))


@pytest.mark.parametrize("case", list(CASES))
def test_signature_statement(results, case):
    reason, r = CASES[case][0], results[case]
    if reason is None:
        assert r.returncode == 0, r.stderr
    else:
        assert r.returncode != 0, f"{case}: compiled"
        assert reason in r.stderr, r.stderr
