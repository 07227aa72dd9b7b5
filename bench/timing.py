"""The one timer of the benchmark scripts.

measure(fn, repeat) calls fn() `repeat` times and returns a Timing: the
minimum and the median of the runs in seconds, the number of runs and the
last run's result. Garbage is collected once before the first run, outside
the clock, and the collector is off while fn runs, so that no run pays for a
collection of garbage made elsewhere; each result is dropped before the next
run starts. (A full collection per run would cost more than many of the runs
timed next to large graphs, and the collector being off, no run needs one.)

Tables print a Timing with cell(): the minimum, then how far the median run
lies above it ("0.1234  +3%"; blank after a single run). Ratios use the
minimum.
"""

import gc
import statistics
import time
from typing import Any, NamedTuple


class Timing(NamedTuple):
    min: float
    median: float
    runs: int
    result: Any = None

    @classmethod
    def of(cls, seconds, result=None):
        """The Timing of runs measured elsewhere (a list of seconds)."""
        return cls(min(seconds), statistics.median(seconds), len(seconds), result)

    def scaled(self, factor):
        """Both times times `factor` (a sample scaled to the whole)."""
        return self._replace(min=self.min * factor, median=self.median * factor)

    def text(self):
        """'min median runs': the form a child process prints, read by parse()."""
        return f"{self.min!r} {self.median!r} {self.runs}"


def parse(line):
    """The Timing that Timing.text() printed."""
    low, mid, runs = line.split()
    return Timing(float(low), float(mid), int(runs))


def measure(fn, repeat=1):
    """Timing of `repeat` calls of fn() (at least one)."""
    seconds = []
    result = None
    enabled = gc.isenabled()
    gc.collect()
    for _ in range(max(1, repeat)):
        result = None
        gc.disable()
        try:
            start = time.perf_counter()
            result = fn()
            seconds.append(time.perf_counter() - start)
        finally:
            if enabled:
                gc.enable()
    return Timing.of(seconds, result)


def spread(t):
    """The median's excess over the minimum, 5 characters ('  +3%'), blank
    for a single run."""
    if t.runs < 2 or t.min <= 0:
        return " " * 5
    percent = round(100 * (t.median / t.min - 1))
    return f"{'+' + str(percent) + '%':>5}" if percent < 1000 else f"{'+' + format(t.median / t.min, '.0f') + 'x':>5}"


def cell(t, width=10, digits=4, mark=" "):
    """A table cell of width + 6 characters: `mark` (e.g. "~" for an
    estimate), the minimum in `width - 1` characters, a space and spread();
    "-" for None."""
    if t is None:
        return f"{'-':>{width}}" + " " * 6
    return f"{mark}{t.min:{width - 1}.{digits}f} {spread(t)}"


def head(title, width=10):
    """A column title aligned with cell()."""
    return f"{title:>{width}}" + " " * 6


LEGEND = "seconds: the best run, then how far the median run lies above it (blank: one run)"
