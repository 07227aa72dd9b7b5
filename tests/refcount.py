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
    # No collection may run between the two counts: garbage that happens to
    # hold an input would change its count.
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
            # Copies: an argument may be an input (a KeyError holds its key).
            outcome.args = tuple(_copy(a) if isinstance(a, str) else repr(a) for a in e.args)
            outcome.message = _copy(str(e))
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


def _copy(text):
    return text.encode("utf-8", "surrogatepass").decode("utf-8", "surrogatepass")


def _short(o):
    text = repr(o)
    return text if len(text) <= 60 else text[:57] + "..."



_OWNED_TYPES = (list, tuple, dict, float, int, str, bytes)


def _children(o):
    if isinstance(o, dict):
        return [x for kv in o.items() for x in kv]
    if isinstance(o, (list, tuple)):
        return list(o)
    return []


def _result_objects(result):
    """The distinct objects of a result and how many result containers hold
    each; `result` itself counts one holder (the caller's variable)."""
    holders = {id(result): 1}
    objs = [result]
    k = 0
    while k < len(objs):
        for c in _children(objs[k]):
            if id(c) not in holders:
                holders[id(c)] = 0
                objs.append(c)
            holders[id(c)] += 1
        k += 1
    return objs, holders


def assert_owned_once(call, *inputs):
    """Runs `call()` and checks that every object of its result is held only
    by its places in the result: the result by the caller alone, each list,
    tuple, dict, number, str or bytes inside it by its containers. Objects
    also reachable from `inputs` (node objects handed back) and shared
    objects are left out."""
    skip = {id(o) for o in reachable(*inputs)}
    result = call()
    objs, holders = _result_objects(result)
    # A control object held by one list calibrates the references that this
    # function's own bookkeeping adds.
    control = [float("0.5") + 1.0]
    objs.append(control[0])
    holders[id(control[0])] = 1
    counts = [sys.getrefcount(o) for o in objs]
    extra = counts[-1] - 1
    bad = [(o, c - extra, holders[id(o)]) for o, c in zip(objs[:-1], counts[:-1])
           if isinstance(o, _OWNED_TYPES) and not _shared(o) and id(o) not in skip
           and c - extra != holders[id(o)]]
    if bad:
        lines = [f"  {type(o).__name__} {_short(o)}: {c} references, {h} expected" for o, c, h in bad[:10]]
        raise AssertionError("result objects hold extra references:\n" + "\n".join(lines))
