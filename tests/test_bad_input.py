"""Bad input never crashes: every parameter of every registered method and
module function, given wrong types and out-of-range values, raises the
stated exception with the note naming the parameter, and leaves the
reference counts of its inputs as they were. Argument binding errors are
generated from each callable's registered text signature.

The calls come from the table in calls.py; a newly registered callable
without an entry there fails test_every_registered_callable_has_an_entry.
"""

import inspect

import pytest

from tamsel import _core
from calls import BY_NAME, ENTRIES, Fixture, canonical, registered, resolve, target, valid_args
from refcount import checked_call, expect_raises

REGISTERED = registered()


def present(entry):
    return entry.qualname in REGISTERED


def live(entries):
    """Only the entries whose callable is registered in this build."""
    return [e for e in entries if present(e)]


def test_every_registered_callable_has_an_entry():
    missing = [q for q in REGISTERED if q not in BY_NAME]
    assert not missing, f"add these to tests/calls.py: {missing}"


def signature_params(qualname):
    cls, _, name = qualname.rpartition(".")
    fn = getattr(getattr(_core, cls), name) if cls else getattr(_core, name)
    params = list(inspect.signature(fn).parameters.values())
    if cls:
        params = params[1:]  # the receiver
    return params


@pytest.mark.parametrize("entry", live(ENTRIES), ids=repr)
def test_entry_matches_the_registered_signature(entry):
    assert [p.name for p in signature_params(entry.qualname)] == [p.name for p in entry.params]


# ---- argument binding, from the text signatures -------------------------

def joined(names):
    quoted = [f"'{n}'" for n in names]
    if len(quoted) == 1:
        return quoted[0]
    if len(quoted) == 2:
        return f"{quoted[0]} and {quoted[1]}"
    return ", ".join(quoted[:-1]) + ", and " + quoted[-1]


def binding_cases(qualname):
    params = signature_params(qualname)
    label = f"{qualname}()"
    names = [p.name for p in params]
    required = [p.name for p in params if p.default is inspect.Parameter.empty]
    total, req = len(names), len(required)
    if total == 0:
        return [((None,), {}, None), ((), {"x": None}, None)]
    given = total + 1
    verb = "was" if given == 1 else "were"
    if req == total:
        too_many = f"{label} takes {total} positional arguments but {given} {verb} given"
    else:
        too_many = f"{label} takes from {req} to {total} positional arguments but {given} {verb} given"
    cases = [
        ((None,) * given, {}, too_many),
        # More positional arguments than parameters is found before any keyword.
        ((None,) * given, {"zz": None}, too_many),
        ((), {"zz": None}, f"{label} got an unexpected keyword argument 'zz'"),
        ((), {"v\u00e9": None}, f"{label} got an unexpected keyword argument 'v\u00e9'"),
        ((None,), {names[0]: None}, f"{label} got multiple values for argument '{names[0]}'"),
        # Keywords are checked in the order given.
        ((None,), {"zz": None, names[0]: None}, f"{label} got an unexpected keyword argument 'zz'"),
        ((None,), {names[0]: None, "zz": None}, f"{label} got multiple values for argument '{names[0]}'"),
    ]
    if req:
        word = "argument" if req == 1 else "arguments"
        cases.append(((), {}, f"{label} missing {req} required positional {word}: {joined(required)}"))
        # A keyword fills its parameter; the rest are still missing.
        rest = required[:-1]
        if rest:
            word = "argument" if len(rest) == 1 else "arguments"
            cases.append(((), {required[-1]: None},
                          f"{label} missing {len(rest)} required positional {word}: {joined(rest)}"))
    return cases


BINDING = [pytest.param(q, args, kwargs, message, id=f"{q}-{i}")
           for q in REGISTERED for i, (args, kwargs, message) in enumerate(binding_cases(q))]


@pytest.mark.parametrize("qualname,args,kwargs,message", BINDING)
def test_binding_errors(qualname, args, kwargs, message):
    entry = BY_NAME.get(qualname)
    f = Fixture(entry.graph if entry else "di")
    cls, _, name = qualname.rpartition(".")
    fn = target(entry, f) if cls == "AllPaths" else getattr(f.g, name) if cls else getattr(_core, name)
    outcome = expect_raises(TypeError, lambda: fn(*args, **kwargs), args, kwargs)
    if message is not None:
        assert outcome.message == message


# ---- conversions and checks, from the table ------------------------------

def value_cases(attr):
    out = []
    for e in ENTRIES:
        for i, p in enumerate(e.params):
            for j, (value, exc, message) in enumerate(getattr(p.kind, attr)):
                out.append(pytest.param(e.qualname, i, value, exc, message, id=f"{e.qualname}-{p.name}-{j}"))
    return out


def prepared(qualname):
    entry = BY_NAME[qualname]
    if not present(entry):
        pytest.skip(f"{qualname} is not registered in this build")
    f = Fixture(entry.graph)
    return entry, f, target(entry, f), valid_args(entry, f)


@pytest.mark.parametrize("qualname,i,value,exc,message", value_cases("bad"))
def test_refused_value_names_its_parameter(qualname, i, value, exc, message):
    entry, f, fn, args = prepared(qualname)
    args[i] = value
    expect_raises(exc, lambda: fn(*args), args, message=message, note=entry.params[i].name)


@pytest.mark.parametrize("qualname,i,value,exc,message", value_cases("checked"))
def test_failed_check_after_conversion(qualname, i, value, exc, message):
    entry, f, fn, args = prepared(qualname)
    args[i] = resolve(value, f)
    expect_raises(exc, lambda: fn(*args), args, message=message, note=False)


EXTRA = [pytest.param(e.qualname, overrides, exc, message, note, id=f"{e.qualname}-{k}")
         for e in ENTRIES for k, (overrides, exc, message, note) in enumerate(e.extra)]


@pytest.mark.parametrize("qualname,overrides,exc,message,note", EXTRA)
def test_method_specific_refusals(qualname, overrides, exc, message, note):
    entry, f, fn, args = prepared(qualname)
    names = [p.name for p in entry.params]
    for name, value in overrides.items():
        args[names.index(name)] = resolve(value, f)
    expect_raises(exc, lambda: fn(*args), args, message=message, note=note)


def convertible(entry):
    return [i for i, p in enumerate(entry.params) if p.kind.bad]


@pytest.mark.parametrize("entry", [e for e in ENTRIES if len(convertible(e)) >= 2], ids=repr)
def test_first_failed_conversion_wins(entry):
    entry, f, fn, args = prepared(entry.qualname)
    first, last = convertible(entry)[0], convertible(entry)[-1]
    args[first] = entry.params[first].kind.bad[0][0]
    args[last] = entry.params[last].kind.bad[0][0]
    expect_raises(entry.params[first].kind.bad[0][1], lambda: fn(*args), args, note=entry.params[first].name)


def check_then_convert(entry):
    """(checked parameter, a convertible parameter after it) or None."""
    for i, p in enumerate(entry.params):
        later = [j for j in convertible(entry) if j > i]
        if p.kind.checked and later:
            return i, later[-1]
    return None


@pytest.mark.parametrize("entry", [e for e in ENTRIES if check_then_convert(e)], ids=repr)
def test_every_conversion_comes_before_the_checks(entry):
    entry, f, fn, args = prepared(entry.qualname)
    i, j = check_then_convert(entry)
    args[i] = resolve(entry.params[i].kind.checked[0][0], f)
    value, exc, message = entry.params[j].kind.bad[0]
    args[j] = value
    expect_raises(exc, lambda: fn(*args), args, message=message, note=entry.params[j].name)


# ---- accepted forms give the same answer ---------------------------------

def form_cases():
    out = []
    for e in ENTRIES:
        for i, p in enumerate(e.params):
            for j, form in enumerate(p.kind.forms):
                out.append(pytest.param(e.qualname, i, form, id=f"{e.qualname}-{p.name}-{j}"))
    return out


def answer(fn, args, kwargs=None):
    """The canonical result of a call, checking the inputs' reference counts."""
    outcome = checked_call(lambda: fn(*args, **(kwargs or {})), args, kwargs, keep=canonical)
    assert not outcome.raised, outcome
    return outcome.result


@pytest.mark.parametrize("qualname,i,form", form_cases())
def test_accepted_forms_agree(qualname, i, form):
    entry, f, fn, args = prepared(qualname)
    expected = answer(fn, args)
    args[i] = form(args[i])
    assert answer(fn, args) == expected


@pytest.mark.parametrize("entry", [e for e in ENTRIES if e.params], ids=repr)
def test_keywords_in_any_order_and_omitted_optionals(entry):
    entry, f, fn, args = prepared(entry.qualname)
    expected = answer(fn, args)
    names = [p.name for p in entry.params]
    assert answer(fn, [], dict(reversed(list(zip(names, args))))) == expected
    defaults = {p.name: p.default for p in signature_params(entry.qualname)}
    for i, p in enumerate(entry.params):
        if not p.kind.optional:
            continue
        with_none = dict(zip(names, args))
        with_none[p.name] = None
        got = answer(fn, [], with_none)
        if defaults[p.name] is None:
            omitted = {k: v for k, v in zip(names, args) if k != p.name}
            assert got == answer(fn, [], omitted)
