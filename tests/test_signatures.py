"""A method's signature is one statement (py/signature.h): the parameter
count, the binding and the text signature all follow from it, so that a
wrapper that disagrees with its signature does not compile. Each case
compiles a small wrapper against the binding layer's headers; the first must
build and every other must be refused by the compiler."""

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
#include "lib/methods.h"
namespace tamsel::lib {
namespace {
"""

# Each case: the wrapper, and the reason the compiler must give (None: it
# must build).
CASES = {
    "agrees": (None, """
using Sig = py::Signature<"CoreGraph", "f($self, a, b=None, c=False)", "Doc.">;
static_assert(Sig::count == 3 && Sig::required == 1);
TAMSEL_METHOD(f) { auto a = Sig::bind(args, nargs, kwnames); (void)self; return a[2]; }
TAMSEL_METHOD_NOARGS(g) { (void)self; return nullptr; }
using NoArgs = py::Signature<"CoreGraph", "g($self)">;
}
const PyMethodDef row_f = Sig::row<f>();
const PyMethodDef row_g = NoArgs::row<g>();
}
"""),
    "index beyond the parameters": ("argument index beyond the signature", """
using Sig = py::Signature<"CoreGraph", "f($self, a, b=None, c=False)">;
TAMSEL_METHOD(f) { auto a = Sig::bind(args, nargs, kwnames); (void)self; return a[3]; }
}
}
"""),
    "no-argument function for parameters": ("needs a METH_FASTCALL | METH_KEYWORDS function", """
using Sig = py::Signature<"CoreGraph", "f($self, a)">;
TAMSEL_METHOD_NOARGS(f) { (void)self; return nullptr; }
}
const PyMethodDef row_f = Sig::row<f>();
}
"""),
    "fast-call function for no parameters": ("needs a METH_NOARGS function", """
using Sig = py::Signature<"CoreGraph", "f($self)">;
TAMSEL_METHOD(f) { (void)self; (void)args; (void)nargs; (void)kwnames; return nullptr; }
}
const PyMethodDef row_f = Sig::row<f>();
}
"""),
    "required after optional": ("a required parameter follows an optional one", """
using Sig = py::Signature<"CoreGraph", "f($self, a=None, b)">;
static_assert(Sig::count == 2);
}
}
"""),
    "method without $self": ("methods start with $self", """
using Sig = py::Signature<"CoreGraph", "f(a)">;
static_assert(Sig::count == 1);
}
}
"""),
}


def compiles(body):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "case.cpp")
        with open(path, "w") as f:
            f.write(PRELUDE + body)
        cmd = [CXX, "-std=c++20", "-fsyntax-only", f"-I{os.path.join(ROOT, 'src', 'core')}",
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
