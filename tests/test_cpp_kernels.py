"""Builds the C++ kernel tests of tests/cpp against the pure native library
and runs each; they compare kernels with plain serial references in cases
that Python cannot reach. Skipped where no CMake or compiler is available.

The build is kept in build/cpp-tests/KEY, KEY a hash of what the sources
cannot show (interpreter, CMake, compiler and its version, generator, the
environment's compiler flags), so a later run rebuilds only what changed:
CMake's globs pick up added and removed files, the generator's dependency
files the edited ones. The generator goes by file times; a file whose
content changed without its time moving past the previous build (copied
with its old time, or edited while that build ran) could look up to date, so
the content of every input is recorded before each build and such a change
starts the build afresh. Builds hold a lock on their directory, and each run
copies the executables out before running them, so concurrent runs neither
build over each other nor run a half-linked program."""

import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import time

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[1]
SOURCES = sorted((ROOT / "tests" / "cpp").glob("*.cpp"))
# Everything the build reads from the tree.
INPUTS = [ROOT / "CMakeLists.txt", ROOT / "src" / "core", ROOT / "tests" / "cpp"]
ENV_KEYS = ("CXX", "CXXFLAGS", "CPPFLAGS", "LDFLAGS", "CMAKE_GENERATOR", "CMAKE_TOOLCHAIN_FILE")


def input_files():
    for top in INPUTS:
        yield from [top] if top.is_file() else sorted(p for p in top.rglob("*") if p.is_file())


def snapshot():
    """{path: [content hash, mtime in ns]} of every input."""
    out = {}
    for p in input_files():
        st = p.stat()
        out[str(p.relative_to(ROOT))] = [hashlib.sha256(p.read_bytes()).hexdigest(), st.st_mtime_ns]
    return out


def must_start_afresh(build):
    """True unless the previous build's record shows that every input that is
    new or changed since has a file time later than that build's end."""
    try:
        record = json.loads((build / "inputs.json").read_text())
        before, finished = record["files"], record["finished_ns"]
    except (OSError, ValueError, KeyError):
        return True
    for path, (digest, mtime) in snapshot().items():
        old = before.get(path)
        if (old is None or old[0] != digest) and mtime <= finished:
            return True
    return False


def build_key(cmake, generator):
    cxx = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    version = subprocess.run([cxx, "--version"], capture_output=True, text=True).stdout
    cmake_version = subprocess.run([cmake, "--version"], capture_output=True, text=True).stdout
    parts = [str(ROOT), sys.executable, cmake_version, cxx, version, " ".join(generator),
             *(f"{k}={os.environ.get(k, '')}" for k in ENV_KEYS)]
    return hashlib.sha256("\0".join(parts).encode()).hexdigest()[:16]


def build_into(cmake, generator, build):
    """Configures (when needed) and builds the kernel tests in `build`; the
    caller holds the directory's lock."""
    if must_start_afresh(build):
        for entry in build.iterdir():
            if entry.name != "lock":
                shutil.rmtree(entry) if entry.is_dir() and not entry.is_symlink() else entry.unlink()
    files = snapshot()
    record = build / "inputs.json"
    record.unlink(missing_ok=True)
    try:
        if not (build / "CMakeCache.txt").exists():
            configure = [cmake, "-S", str(ROOT), "-B", str(build), "-DTAMSEL_CPP_TESTS=ON",
                         "-DCMAKE_BUILD_TYPE=Release", f"-DPython_EXECUTABLE={sys.executable}",
                         *generator]
            subprocess.run(configure, check=True, capture_output=True, text=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run([cmake, "--build", str(build), "-j", jobs, "--target", *[s.stem for s in SOURCES]],
                       check=True, capture_output=True, text=True)
    except subprocess.CalledProcessError as e:
        pytest.fail(f"{' '.join(e.cmd)} failed:\n{e.stdout}\n{e.stderr}", pytrace=False)
    finally:
        # Written after a failed build too: the objects it made are as new as
        # the ones a good build leaves.
        record.write_text(json.dumps({"files": files, "finished_ns": time.time_ns()}))


@pytest.fixture(scope="module")
def cpp_build(tmp_path_factory):
    cmake = shutil.which("cmake")
    if not cmake or not (shutil.which("c++") or shutil.which("g++")):
        pytest.skip("no CMake or C++ compiler")
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    build = ROOT / "build" / "cpp-tests" / build_key(cmake, generator)
    run_dir = tmp_path_factory.mktemp("cpp-tests")
    try:
        import fcntl
        build.mkdir(parents=True, exist_ok=True)
        lock = open(build / "lock", "w")
    except (ImportError, OSError):  # no locks or a read-only tree: a build of this run's own
        build = run_dir / "build"
        build.mkdir()
        build_into(cmake, generator, build)
        return build
    with lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        build_into(cmake, generator, build)
        for s in SOURCES:
            shutil.copy2(build / s.stem, run_dir / s.stem)
    return run_dir


@pytest.mark.parametrize("source", SOURCES, ids=[s.stem for s in SOURCES])
def test_cpp_kernel(cpp_build, source):
    env = dict(os.environ, TAMSEL_NUM_THREADS=os.environ.get("TAMSEL_NUM_THREADS", "4"))
    result = subprocess.run([str(cpp_build / source.stem)], capture_output=True, text=True,
                            timeout=300, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
