"""Reference-count checks for the Python objects a call receives.

`checked_call(call, *inputs)` runs `call()` and asserts that every object
reachable from `inputs` (through lists, tuples, dicts, sets and the
attributes of the small helper objects below) has the same reference count
afterwards as before, whether the call returned or raised. The result is
dropped before the counts are taken again, so a result that still holds an
input (or an input that the call kept, or released once too often) shows up
as a difference.

Objects the interpreter shares between unrelated code (None, the bools,
small ints, one-character and empty strings, the empty tuple, types and
modules) are left out: their counts move with everything else that runs.
Tests that want an input checked make it an object of its own: `Idx(3)`
instead of 3, `fresh("w")` instead of a literal, float("2.5") and so on.
"""

import gc
import sys
import types

import pytest


class Idx:
    """An object converted through `__index__` (a position or an integer)."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __repr__(self):
        return f"Idx({self.value!r})"


class Real:
    """An object converted through `__float__`."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value

    def __repr__(self):
        return f"Real({self.value!r})"


class Failing:
    """An object whose `__index__` and `__float__` raise."""

    def __index__(self):
        raise ArithmeticError("no index")

    def __float__(self):
        raise ArithmeticError("no float")


def fresh(text):
    """An equal str that is an object of its own (not the interned literal)."""
    return "".join(list(text))


def fresh_int(value):
    """An int object of its own (outside the interpreter's small-int cache)."""
    assert not -5 <= value <= 256, "small ints are shared by the interpreter"
    return int(str(value))


_SHARED_TYPES = (type, types.ModuleType, types.CodeType)


def _shared(o):
    if o is None or o is Ellipsis or o is NotImplemented or isinstance(o, bool):
        return True
    if type(o) is int and -5 <= o <= 256:
        return True
    if type(o) is str and len(o) <= 1:
        return True
    if type(o) in (tuple, bytes, frozenset) and len(o) == 0:
        return True
    return isinstance(o, _SHARED_TYPES)


def reachable(*roots, limit=200_000):
    """The distinct objects reachable from `roots`, shared ones left out."""
    seen = {}
    stack = list(roots)
    while stack:
        o = stack.pop()
        if id(o) in seen:
            continue
        seen[id(o)] = o
        if len(seen) > limit:
            raise AssertionError("input too large for a reference-count check")
        if isinstance(o, dict):
            for k, v in o.items():
                stack.append(k)
                stack.append(v)
        elif isinstance(o, (list, tuple, set, frozenset)):
            stack.extend(o)
        elif isinstance(o, (Idx, Real)):
            stack.append(o.value)
    return [o for o in seen.values() if not _shared(o)]


class Outcome:
    """What a checked call did: its result (None after an exception) or the
    exception's type, args, message and notes (the exception itself is not
    kept: its traceback would hold references to the inputs)."""

    def __init__(self):
        self.result = None
        self.exc_type = None
        self.args = ()
        self.message = None
        self.notes = None

    @property
    def raised(self):
        return self.exc_type is not None

    def __repr__(self):
        if self.raised:
            return f"<raised {self.exc_type.__name__}: {self.message!r} notes={self.notes}>"
        return f"<returned {self.result!r}>"


def checked_call(call, *inputs, keep=None):
    """Runs `call()` and checks the reference counts of everything reachable
    from `inputs`; returns an `Outcome`. `keep(result)` may turn the result
    into something to keep in the outcome (it must not hold the inputs)."""
    objs = reachable(*inputs)
    outcome = Outcome()
    gc.collect()
    was_enabled = gc.isenabled()
    gc.disable()
    try:
        before = [sys.getrefcount(o) for o in objs]
        try:
            result = call()
        except BaseException as e:  # internal failures derive from BaseException
            if isinstance(e, (KeyboardInterrupt, SystemExit)):
                raise
            outcome.exc_type = type(e)
            outcome.args = tuple(a if isinstance(a, str) else repr(a) for a in e.args)
            outcome.message = str(e)
            notes = getattr(e, "__notes__", None)
            outcome.notes = list(notes) if notes is not None else None
            e.__traceback__ = None
            del e
        else:
            if keep is not None:
                outcome.result = keep(result)
            del result
        after = [sys.getrefcount(o) for o in objs]
    finally:
        if was_enabled:
            gc.enable()
    changed = [(o, b, a) for o, b, a in zip(objs, before, after) if a != b]
    if changed:
        lines = [f"  {type(o).__name__} {_short(o)}: {b} -> {a}" for o, b, a in changed[:10]]
        raise AssertionError(f"reference counts changed by the call ({outcome}):\n" + "\n".join(lines))
    return outcome


def expect_raises(exc_type, call, *inputs, message=None, note=None):
    """`checked_call` that must raise `exc_type` (exactly that type) with
    `message` (when given) and, when `note` is given, exactly the note
    "while processing '<note>'"; `note=False` demands no note at all."""
    outcome = checked_call(call, *inputs)
    if outcome.exc_type is not exc_type:
        pytest.fail(f"expected {exc_type.__name__}, got {outcome}")
    if message is not None:
        assert outcome.message == message
    if note is False:
        assert outcome.notes is None, outcome.notes
    elif note is not None:
        assert outcome.notes == [f"while processing '{note}'"], outcome.notes
    return outcome


def _short(o):
    text = repr(o)
    return text if len(text) <= 60 else text[:57] + "..."
