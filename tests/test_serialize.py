"""The serialized graph form and pickling: the writer checked field by field
against an independent codec (graph_bytes), round trips of every kind of
graph through pickle and deepcopy, the reader's refusals, and a seeded
corruption run comparing the reader's verdict with the codec's."""

import copy
import math
import os
import pickle
import random
import struct
import subprocess
import sys
import types

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, small_corpus, with_weights
from graph_bytes import assert_same_graph, csr_of_rows, decode, encode, native_stream, rows_of_csr

MALFORMED = "^malformed tamsel graph data$"
CORPUS = small_corpus()


def to_bytes(g):
    return g.__reduce__()[1][0]


def read(data):
    return _core._core_graph_from_bytes(data)


def weighted(G, seed=0):
    """(CoreGraph, nodes, index, H): a weighted copy H of G converted with its
    column "weight" and a column "a" that no edge has (all defaults)."""
    kind = "mixed" if G.is_multigraph() else ("none", "float", "int", "bool")[seed % 4]
    H = with_weights(G, kind, seed=seed) if G.number_of_edges() else G
    return (*convert(H, weights=("weight", "a")), H)


def round_trips(g):
    yield read(to_bytes(g))
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        yield pickle.loads(pickle.dumps(g, protocol))
    yield copy.deepcopy(g)
    yield copy.copy(g)


def rich_native_stream():
    return native_stream(4, True, [(0, 1), (1, 2), (2, 0), (3, 3), (1, 0)], [
        ("w", [1.0, 2.5, 0.0, math.nan, 7.0], [1, 2, 0, 3, 4]),
        ("c", [0.0, 0.0, 3.0, 0.0, 0.0], [0, 0, 2, 0, 0]),
    ])


def test_empty_graph_is_49_bytes():
    data = to_bytes(_core.build_graph([], {}, None, False, []))
    expected = b"TMS3" + bytes(8) + b"\0" + struct.pack("<QQQ", 1, 0, 0) + b"\0" + bytes(8) + b"\0\0\0"
    assert len(data) == 49 and data == expected


@pytest.mark.parametrize("name,G", CORPUS, ids=[n for n, _ in CORPUS])
def test_writer_fields_agree_with_the_graph(name, G):
    g, nodes, index, G = weighted(G, seed=len(G))
    d = decode(to_bytes(g))
    assert d["version"] == 3 and d["n"] == len(G) and d["directed"] == G.is_directed()
    assert rows_of_csr(d["out"]) == [[index[v] for v in G._adj[u]] for u in nodes]
    if G.is_directed():
        assert rows_of_csr(d["pred"]) == [sorted(index[p] for p in G._pred[u]) for u in nodes]
    else:
        assert d["pred"] is None
    assert [c["name"] for c in d["columns"]] == [b"a", b"weight"]
    for c in d["columns"]:
        name = c["name"].decode()
        assert (c["all_int"], c["has_hidden"]) == g.weight_info(name)
        assert (c["any_int"] and not c["all_int"]) == g.weight_mixed(name)
        assert len(c["values"]) == len(d["out"][1])
        assert (c["pred_values"] is not None) == G.is_directed()
    assert d["exact"] is None and d["pred_exact"] is False and d["native"] is None


@pytest.mark.parametrize("name,G", CORPUS, ids=[n for n, _ in CORPUS])
def test_converted_graphs_round_trip(name, G):
    g, nodes, index, G = weighted(G, seed=len(G) + 1)
    for h in round_trips(g):
        assert type(h) is _core.CoreGraph and h is not g
        assert_same_graph(g, h)
    if G.is_directed():
        g.load_exact_pred(nodes, index, G._pred, [("weight", 1), ("a", 1)], G.is_multigraph())
        assert decode(to_bytes(g))["exact"] is not None
        for h in round_trips(g):
            assert h.has_exact_pred()
            assert_same_graph(g, h)


def test_native_streams_read_back_exactly():
    cases = [
        native_stream(0, False, []),
        native_stream(3, False, []),
        native_stream(3, False, [(0, 1), (2, 2), (2, 1)], [("w", [1.0, 2.0, 3.0], [1, 2, 2])]),
        rich_native_stream(),
    ]
    for data in cases:
        g = read(data)
        assert g.is_native() and g.has_exact_pred()
        assert to_bytes(g) == data
        for h in round_trips(g):
            assert_same_graph(g, h)
    g = read(rich_native_stream())
    src, dst, attrs = g.native_edges()
    assert (src, dst) == ([0, 1, 2, 3, 1], [1, 2, 0, 3, 0])
    assert [a[0] for a in attrs] == ["w", "c"] and attrs[0][2] == bytes([1, 2, 0, 3, 4])
    assert g.edges_in_order() == ([0, 1, 1, 2, 3], [1, 2, 0, 0, 3], [0, 1, 4, 2, 3])
    assert g.predecessors(0) == [2, 1] and g.attribute_names() == ["c", "w"]
    assert g.weight_info("w") == (False, True) and g.weight_mixed("w")


def test_native_builders_round_trip():
    g, _, _ = _core.build_native([(0, 1, {"w": 2, "x": None}), (1, 2, 2.5), (2, 2, {"w": True})],
                                 [5], True, "w")
    for h in round_trips(g):
        assert h.is_native()
        assert_same_graph(g, h)
    # The hand-made native streams used above lay a graph out as the builder does.
    edges = [(0, 1, {"w": 1, "c": 2.5}), (1, 2, None), (2, 0), (3, 3, {"c": True}), (1, 0, {"w": 7.0})]
    for directed in (False, True):
        g, _, _ = _core.build_native(edges, [0, 1, 2, 3], directed, "w")
        src, dst, attrs = g.native_edges()
        assert to_bytes(g) == native_stream(4, directed, list(zip(src, dst)), attrs)
    if hasattr(_core, "build_native_arrays"):
        src, dst = struct.pack("<3q", 0, 1, 3), struct.pack("<3q", 1, 2, 0)
        g = _core.build_native_arrays(src, dst, struct.pack("<3d", 1.5, -0.0, math.inf), 6, False, "w")
        for h in round_trips(g):
            assert_same_graph(g, h)


def test_bit_patterns_are_kept():
    payload_nan = struct.unpack("<d", struct.pack("<Q", 0x7FF0000000000123))[0]
    values = [payload_nan, -0.0, math.inf, -math.nan, 5e-324]
    data = encode({"n": 3, "directed": False, "out": csr_of_rows([[0, 1], [0, 2], [1]]),
                   "columns": [{"name": "w", "values": values}]})
    data = data.replace(struct.pack("<d", payload_nan), struct.pack("<Q", 0x7FF0000000000123))
    assert to_bytes(read(data)) == data


def test_columns_are_written_in_byte_order():
    names = ["é", "z", "W", "a\0b", "\U0001f600", "a"]
    data = encode({"n": 2, "directed": False, "out": csr_of_rows([[1], [0]]),
                   "columns": [{"name": s, "values": [float(i)] * 2} for i, s in enumerate(names)],
                   "exact": {"csr": csr_of_rows([[1], [0]]), "columns": [(s, [1.0] * 2) for s in names]}})
    g = read(data)
    ordered = sorted(names, key=str.encode)
    assert g.attribute_names() == ordered
    d = decode(to_bytes(g))
    assert [c["name"].decode() for c in d["columns"]] == ordered
    assert [c["values"][0] for c in d["columns"]] == [float(names.index(s)) for s in ordered]
    assert [name.decode() for name, _ in d["exact"]["columns"]] == ordered


def test_version_2_reads_any_int_as_true():
    G = with_weights(nx.path_graph(5, nx.DiGraph()), "float")
    g, _, _ = convert(G, weights=("weight", "a"))
    assert not g.weight_mixed("weight")
    d = decode(to_bytes(g))
    v2 = encode(d, version=2)
    assert len(v2) == len(to_bytes(g)) - len(d["columns"])
    h = read(v2)
    assert h.weight_mixed("weight") and h.weight_info("weight") == g.weight_info("weight")
    for c in d["columns"]:
        c["any_int"] = True
    assert to_bytes(h) == encode(d)


def test_magic_and_length():
    data = to_bytes(convert(nx.path_graph(3))[0])
    for bad in [b"", b"TMS", b"TMS3", data[:11], data[:12], b"TMS1" + data[4:], b"TMS4" + data[4:],
                b"TMX3" + data[4:], b"tms3" + data[4:], data + b"\0", data[:-1]]:
        with pytest.raises(ValueError, match=MALFORMED):
            read(bad)


def test_every_flag_byte_2_fails():
    g, nodes, index, G = weighted(nx.gnp_random_graph(8, 0.4, seed=3, directed=True))
    g.load_exact_pred(nodes, index, G._pred, [("weight", 1)])
    for data in (to_bytes(g), rich_native_stream()):
        flags = decode(data)["flags"]
        assert len(flags) >= 10
        for pos in flags:
            with pytest.raises(ValueError, match=MALFORMED):
                read(data[:pos] + b"\x02" + data[pos + 1:])


def base_stream():
    """A small directed stream with a column, an exact order and native edges."""
    d = decode(rich_native_stream())
    d["exact"] = {"csr": d["pred"], "columns": [("w", [1.0] * 5)]}
    return d


def mutate(path, value):
    def apply(d):
        target = d
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value(target[path[-1]]) if callable(value) else value
    return apply


def exact_csr(offsets, targets):
    return mutate(["exact", "csr"], (offsets, targets))


def undirected(rows):
    """The base stream made undirected with the given out rows (the slot
    count kept, so that only the rows' symmetry can fail)."""
    def apply(d):
        d.update(directed=False, pred=None, exact=None, out=csr_of_rows(rows))
        for c in d["columns"]:
            c["pred_values"] = None
    return apply


CORRUPTIONS = {
    "out first offset": mutate(["out"], lambda c: ([1] + c[0][1:], c[1])),
    "out offsets decrease": mutate(["out"], lambda c: ([0, 3, 2] + c[0][3:], c[1])),
    "out last offset": mutate(["out"], lambda c: (c[0][:-1] + [c[0][-1] - 1], c[1])),
    "out too few offsets": mutate(["out"], lambda c: (c[0][:-1], c[1])),
    "out too many offsets": mutate(["out"], lambda c: (c[0] + [c[0][-1]], c[1])),
    "out target n": mutate(["out"], lambda c: (c[0], [4] + c[1][1:])),
    "n larger": mutate(["n"], 5),
    "n max": mutate(["n"], 2**64 - 1),
    "pred dropped": mutate(["pred"], None),
    "pred slot count": mutate(["pred"], lambda c: ([0] * 4 + [4], c[1][:4])),
    "pred target n": mutate(["pred"], lambda c: (c[0], c[1][:-1] + [4])),
    "undirected with pred": mutate(["directed"], False),
    "column short": mutate(["columns", 0, "values"], lambda v: v[:-1]),
    "pred values long": mutate(["columns", 0, "pred_values"], lambda v: v + [1.0]),
    "name invalid": mutate(["columns", 0, "name"], b"\xff"),
    "name surrogate": mutate(["columns", 0, "name"], b"\xed\xa0\x80"),
    "name overlong": mutate(["columns", 0, "name"], b"\xc0\xaf"),
    "name truncated": mutate(["columns", 0, "name"], b"a\xe2\x82"),
    "name beyond U+10FFFF": mutate(["columns", 0, "name"], b"\xf4\x90\x80\x80"),
    "exact target n": exact_csr([0, 1, 2, 3, 5], [1, 0, 2, 3, 4]),
    "exact offsets": exact_csr([0, 1, 2, 3], [1, 0, 2, 3, 1]),
    "exact column short": mutate(["exact", "columns"], [("w", [1.0] * 4)]),
    "exact name invalid": mutate(["exact", "columns"], [(b"\x80", [1.0] * 5)]),
    # Rows of the right shape that no graph has.
    "pred not the transpose": mutate(["pred"], lambda c: (c[0], [2, 2] + c[1][2:])),
    "pred rows shifted": mutate(["pred"], lambda c: ([0, 1, 3, 4, 5], c[1])),
    "undirected rows not symmetric": undirected([[1], [0, 2], [0], [3]]),
    "exact not a reordering of pred": exact_csr([0, 2, 3, 4, 5], [1, 1, 0, 1, 3]),
    "exact rows shifted": exact_csr([0, 1, 3, 4, 5], [2, 1, 0, 1, 3]),
    "native dst short": mutate(["native", "dst"], lambda v: v[:-1]),
    "native src n": mutate(["native", "src"], lambda v: [4] + v[1:]),
    "native dst n": mutate(["native", "dst"], lambda v: v[:-1] + [4]),
    "slot edge = edge count": mutate(["native", "slot_edge"], lambda v: v[:-1] + [5]),
    "slot edge count": mutate(["native", "slot_edge"], lambda v: v + [0]),
    "attr values short": mutate(["native", "attrs", 0], lambda a: (a[0], a[1][:-1], a[2])),
    "attr kinds long": mutate(["native", "attrs", 0], lambda a: (a[0], a[1], a[2] + b"\0")),
    "attr name invalid": mutate(["native", "attrs", 0], lambda a: (b"\xfe", a[1], a[2])),
}


@pytest.mark.parametrize("case", CORRUPTIONS, ids=list(CORRUPTIONS))
def test_structural_faults(case):
    read(encode(base_stream()))  # the unmodified stream is valid
    d = base_stream()
    CORRUPTIONS[case](d)
    with pytest.raises(ValueError, match=MALFORMED):
        read(encode(d))


def test_accepted_oddities():
    # Kind bytes are kept as they are; exact rows may order pred's rows
    # differently; a repeated column name keeps the later column.
    d = base_stream()
    d["native"]["attrs"][0] = ("w", d["native"]["attrs"][0][1], bytes([9, 1, 2, 3, 4]))
    d["exact"]["csr"] = csr_of_rows([[1, 2], [0], [1], [3]])
    d["exact"]["columns"] = [("w", [1.0] * 5), ("w", [2.0] * 5)]
    w = d["columns"][1]
    d["columns"].append(dict(w, values=[0.5] * 5, all_int=True, has_hidden=False, any_int=True))
    g = read(encode(d))
    symmetric = base_stream()
    undirected([[1], [0, 2], [1], [3]])(symmetric)
    assert read(encode(symmetric)).neighbors(1) == [0, 2]
    assert g.native_edges()[2][0][2] == bytes([9, 1, 2, 3, 4])
    assert g.weight_info("w") == (True, False) and not g.weight_mixed("w")
    out = decode(to_bytes(g))
    assert [c["name"] for c in out["columns"]] == [b"c", b"w"] and out["columns"][1]["values"] == [0.5] * 5
    assert out["exact"]["columns"] == [(b"w", [2.0] * 5)]
    assert rows_of_csr(out["exact"]["csr"]) == [[1, 2], [0], [1], [3]]


def test_argument_and_refcounts():
    for bad in [bytearray(b"TMS3"), memoryview(b"TMS3"), "TMS3", None]:
        with pytest.raises(TypeError, match="bytes") as e:
            read(bad)
        assert e.value.__notes__ == ["while processing 'data'"]
    with pytest.raises(TypeError):
        _core._core_graph_from_bytes()
    data = to_bytes(convert(nx.path_graph(4))[0])
    bad = data[:-1]
    before = sys.getrefcount(data), sys.getrefcount(bad)
    for _ in range(100):
        read(data)
        with pytest.raises(ValueError):
            read(bad)
    assert (sys.getrefcount(data), sys.getrefcount(bad)) == before


def test_reduce_imports_the_module_every_call(monkeypatch):
    g = convert(nx.path_graph(3))[0]
    fn, args = g.__reduce__()
    assert fn is _core._core_graph_from_bytes and type(args) is tuple and len(args) == 1
    assert type(args[0]) is bytes
    fake = types.ModuleType("tamsel._core")
    fake._core_graph_from_bytes = marker = object()
    monkeypatch.setitem(sys.modules, "tamsel._core", fake)
    assert g.__reduce__()[0] is marker
    del fake._core_graph_from_bytes
    with pytest.raises(AttributeError):
        g.__reduce__()
    monkeypatch.setitem(sys.modules, "tamsel._core", None)
    with pytest.raises(ImportError):
        g.__reduce__()


# The corruption run executes in a child process whose address space is
# capped: a count trusted before it is checked would make the reader reserve
# gigabytes and end the process, which the parent sees.
FUZZ_CHILD = r"""
import pickle, resource, sys
from graph_bytes import decode, encode
from tamsel import _core

with open("/proc/self/status") as f:
    vm = next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmSize:"))
resource.setrlimit(resource.RLIMIT_AS, (vm + (1 << 30), resource.getrlimit(resource.RLIMIT_AS)[1]))

def utf8(b):
    b.decode("utf-8")

def csr_ok(c, n):
    off, tg = c
    return (len(off) == n + 1 and off[0] == 0 and off[-1] == len(tg)
            and all(a <= b for a, b in zip(off, off[1:])) and all(t < n for t in tg))

def row_sets(c):
    off, tg = c
    return [sorted(tg[off[i]:off[i + 1]]) for i in range(len(off) - 1)]

def transpose(c, n):
    rows = [[] for _ in range(n)]
    for u, row in enumerate(row_sets(c)):
        for v in row:
            rows[v].append(u)
    return rows

def valid(d):
    n, m = d["n"], len(d["out"][1])
    ok = csr_ok(d["out"], n) and (d["pred"] is not None) == d["directed"]
    ok = ok and (d["pred"] is None or (csr_ok(d["pred"], n) and len(d["pred"][1]) == m))
    reverse = d["pred"] if d["pred"] is not None else d["out"]
    ok = ok and row_sets(reverse) == transpose(d["out"], n)
    for c in d["columns"]:
        utf8(c["name"])
        ok = ok and len(c["values"]) == m and (c["pred_values"] is None or len(c["pred_values"]) == m)
    if d["exact"] is not None:
        ok = ok and csr_ok(d["exact"]["csr"], n) and row_sets(d["exact"]["csr"]) == row_sets(reverse)
        for name, values in d["exact"]["columns"]:
            utf8(name)
            ok = ok and len(values) == len(d["exact"]["csr"][1])
    ne = d["native"]
    if ne is not None:
        e = len(ne["src"])
        ok = ok and len(ne["dst"]) == e and len(ne["slot_edge"]) == m
        ok = ok and all(v < n for v in ne["src"] + ne["dst"]) and all(s < e for s in ne["slot_edge"])
        for name, values, kinds in ne["attrs"]:
            utf8(name)
            ok = ok and len(values) == e and len(kinds) == e
    return ok

def normalized(d):
    d = dict(d)
    d["columns"] = sorted({c["name"]: c for c in d["columns"]}.values(), key=lambda c: c["name"])
    if d["exact"] is not None:
        cols = dict(d["exact"]["columns"])
        d["exact"] = {"csr": d["exact"]["csr"], "columns": sorted(cols.items())}
    return d

with open(sys.argv[1], "rb") as f:
    variants = pickle.load(f)
accepted = 0
for data in variants:
    try:
        d = decode(data)
        expect = valid(d)
    except ValueError:  # short data, bad flag or invalid UTF-8
        expect = False
    try:
        g = _core._core_graph_from_bytes(data)
    except ValueError as e:
        assert str(e) == "malformed tamsel graph data", e
        assert not expect, data
        continue
    assert expect, data
    assert g.__reduce__()[1][0] == encode(normalized(d)), data
    accepted += 1
print(len(variants), accepted)
"""

COUNT_VALUES = [2**31, 2**32 + 1, 2**40, 2**61 - 1, 2**61, 2**62 - 1, 2**62, 2**64 - 1]


def fuzz_variants():
    rng = random.Random(20240611)
    G = nx.gnp_random_graph(7, 0.35, seed=5, directed=True)
    g, nodes, index, G = weighted(G, seed=1)
    g.load_exact_pred(nodes, index, G._pred, [("weight", 1), ("a", 1)])
    u = weighted(nx.gnp_random_graph(6, 0.4, seed=6), seed=2)[0]
    streams = [to_bytes(g), to_bytes(u), rich_native_stream(), encode(decode(to_bytes(u)), version=2)]
    out = []
    for data in streams:
        d = decode(data)
        out += [data[:k] for k in range(len(data))]
        for _ in range(600):
            b = bytearray(data)
            for _ in range(rng.choice((1, 1, 2, 3))):
                b[rng.randrange(len(b))] ^= 1 << rng.randrange(8)
            out.append(bytes(b))
        for pos in d["counts"]:
            count = struct.unpack_from("<Q", data, pos)[0]
            left = len(data) - pos - 8
            for v in COUNT_VALUES + [count + 1, max(count - 1, 0), left, left // 4 + 1, left // 8 + 1]:
                out.append(data[:pos] + struct.pack("<Q", v) + data[pos + 8:])
        out += [data + bytes([rng.randrange(256)]), data + data]
    return out


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="uses /proc and RLIMIT_AS")
def test_corrupt_streams_are_refused_or_read_exactly(tmp_path):
    variants = fuzz_variants()
    path = tmp_path / "variants.pickle"
    path.write_bytes(pickle.dumps(variants))
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([os.path.dirname(__file__)] + sys.path)
    res = subprocess.run([sys.executable, "-c", FUZZ_CHILD, str(path)], env=env,
                         capture_output=True, text=True, timeout=120)
    assert res.returncode == 0, res.stderr[-3000:]
    total, accepted = map(int, res.stdout.split())
    assert total == len(variants) and 0 < accepted < total
