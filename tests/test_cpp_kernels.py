"""Builds the C++ kernel tests of tests/cpp against the pure native library
and runs each; they compare kernels with plain serial references in cases
that Python cannot reach. Skipped where no CMake or compiler is available."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[1]
SOURCES = sorted((ROOT / "tests" / "cpp").glob("*.cpp"))


@pytest.fixture(scope="module")
def cpp_build(tmp_path_factory):
    cmake = shutil.which("cmake")
    if not cmake or not (shutil.which("c++") or shutil.which("g++")):
        pytest.skip("no CMake or C++ compiler")
    build = tmp_path_factory.mktemp("cpp-tests")
    configure = [cmake, "-S", str(ROOT), "-B", str(build), "-DTAMSEL_CPP_TESTS=ON",
                 "-DCMAKE_BUILD_TYPE=Release", f"-DPython_EXECUTABLE={sys.executable}"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    subprocess.run(configure, check=True, capture_output=True)
    subprocess.run([cmake, "--build", str(build), "-j2", "--target", *[s.stem for s in SOURCES]],
                   check=True, capture_output=True)
    return build


@pytest.mark.parametrize("source", SOURCES, ids=[s.stem for s in SOURCES])
def test_cpp_kernel(cpp_build, source):
    env = dict(os.environ, TAMSEL_NUM_THREADS=os.environ.get("TAMSEL_NUM_THREADS", "4"))
    result = subprocess.run([str(cpp_build / source.stem)], capture_output=True, text=True,
                            timeout=300, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
