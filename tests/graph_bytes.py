"""An independent codec for CoreGraph's serialized form, written from the
documented layout: tests decode what the extension writes, hand-make streams
for it to read, and locate count and flag fields for corruption tests.

`decode` returns a plain dict; `encode` turns such a dict back into bytes.
Names are kept as bytes so that a test can store invalid UTF-8.
"""

import math
import struct


class Cursor:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos
        self.counts = []  # offsets of u64 count fields
        self.flags = []   # offsets of flag bytes

    def take(self, size):
        if self.pos + size > len(self.data):
            raise ValueError("short")
        chunk = self.data[self.pos:self.pos + size]
        self.pos += size
        return chunk

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def count(self):
        self.counts.append(self.pos)
        return self.u64()

    def flag(self):
        self.flags.append(self.pos)
        b = self.take(1)[0]
        if b > 1:
            raise ValueError("flag")
        return bool(b)

    def array(self, fmt, size):
        k = self.count()
        return list(struct.unpack(f"<{k}{fmt}", self.take(k * size)))

    def name(self):
        return self.take(self.count())

    def csr(self):
        return self.array("Q", 8), self.array("I", 4)


def decode(data):
    """The fields of a stream as a dict, plus "counts"/"flags": the offsets of
    every u64 count and every flag byte (for corruption tests)."""
    if data[:3] != b"TMS" or data[3:4] not in (b"2", b"3"):
        raise ValueError("magic")
    version = int(data[3:4])
    c = Cursor(data, 4)
    g = {"version": version, "n": c.u64(), "directed": c.flag(), "out": c.csr()}
    g["pred"] = c.csr() if c.flag() else None
    g["columns"] = []
    for _ in range(c.count()):
        col = {"name": c.name(), "values": c.array("d", 8)}
        col["pred_values"] = c.array("d", 8) if c.flag() else None
        col["all_int"], col["has_hidden"] = c.flag(), c.flag()
        col["any_int"] = c.flag() if version == 3 else True
        g["columns"].append(col)
    g["exact"] = None
    if c.flag():
        csr = c.csr()
        g["exact"] = {"csr": csr, "columns": [(c.name(), c.array("d", 8)) for _ in range(c.count())]}
    g["pred_exact"] = c.flag()
    g["native"] = None
    if c.flag():
        ne = {"src": c.array("I", 4), "dst": c.array("I", 4), "slot_edge": c.array("I", 4)}
        ne["attrs"] = [(c.name(), c.array("d", 8), c.take(c.count())) for _ in range(c.count())]
        g["native"] = ne
    if c.pos != len(data):
        raise ValueError("trailing bytes")
    g["counts"], g["flags"] = c.counts, c.flags
    return g


def _u64(v):
    return struct.pack("<Q", v)


def _flag(v):
    return bytes([int(v)])


def _array(fmt, values):
    return _u64(len(values)) + struct.pack(f"<{len(values)}{fmt}", *values)


def _name(s):
    s = s.encode() if isinstance(s, str) else s
    return _u64(len(s)) + s


def _csr(csr):
    offsets, targets = csr
    return _array("Q", offsets) + _array("I", targets)


def encode(g, version=3):
    """Bytes for a dict shaped like decode's result ("counts"/"flags" and
    missing optional keys ignored)."""
    out = [b"TMS" + str(version).encode(), _u64(g["n"]), _flag(g["directed"]), _csr(g["out"])]
    pred = g.get("pred")
    out += [_flag(pred is not None), _csr(pred) if pred is not None else b""]
    cols = g.get("columns", [])
    out.append(_u64(len(cols)))
    for col in cols:
        out += [_name(col["name"]), _array("d", col["values"])]
        pv = col.get("pred_values")
        out += [_flag(pv is not None), _array("d", pv) if pv is not None else b""]
        out += [_flag(col.get("all_int", True)), _flag(col.get("has_hidden", False))]
        if version == 3:
            out.append(_flag(col.get("any_int", False)))
    exact = g.get("exact")
    out.append(_flag(exact is not None))
    if exact is not None:
        out += [_csr(exact["csr"]), _u64(len(exact["columns"]))]
        out += [_name(name) + _array("d", values) for name, values in exact["columns"]]
    out.append(_flag(g.get("pred_exact", False)))
    ne = g.get("native")
    out.append(_flag(ne is not None))
    if ne is not None:
        out += [_array("I", ne["src"]), _array("I", ne["dst"]), _array("I", ne["slot_edge"])]
        out.append(_u64(len(ne["attrs"])))
        for name, values, kinds in ne["attrs"]:
            out += [_name(name), _array("d", values), _u64(len(kinds)), bytes(kinds)]
    return b"".join(out)


def csr_of_rows(rows):
    """(offsets, targets) of a list of rows."""
    offsets, targets = [0], []
    for row in rows:
        targets += row
        offsets.append(len(targets))
    return offsets, targets


def rows_of_csr(csr):
    offsets, targets = csr
    return [targets[offsets[i]:offsets[i + 1]] for i in range(len(offsets) - 1)]


def native_stream(n, directed, edges, attrs=()):
    """A hand-made stream of a natively built graph: `edges` are (u, v) in
    insertion order, `attrs` are (name, values, kinds) per edge. Rows follow
    edge ids as the native builder lays them out; every attribute also gets
    its slot columns (absent kind weighs 1.0, None is NaN)."""
    out_rows = [[] for _ in range(n)]
    out_ids = [[] for _ in range(n)]
    in_rows = [[] for _ in range(n)]
    in_ids = [[] for _ in range(n)]
    for e, (u, v) in enumerate(edges):
        out_rows[u].append(v)
        out_ids[u].append(e)
        if directed:
            in_rows[v].append(u)
            in_ids[v].append(e)
        elif u != v:
            out_rows[v].append(u)
            out_ids[v].append(e)
    slot_edge = [e for row in out_ids for e in row]
    pred_ids = [e for row in in_ids for e in row]

    def slot_values(values, kinds, ids):
        return [1.0 if kinds[e] == 0 else math.nan if kinds[e] == 3 else values[e] for e in ids]

    columns = []
    for name, values, kinds in sorted(attrs, key=lambda a: a[0].encode()):
        columns.append({
            "name": name,
            "values": slot_values(values, kinds, slot_edge),
            "pred_values": slot_values(values, kinds, pred_ids) if directed else None,
            "all_int": 2 not in kinds,
            "has_hidden": 3 in kinds,
            "any_int": any(k in (0, 1, 4) for k in kinds),
        })
    return encode({
        "n": n, "directed": directed, "out": csr_of_rows(out_rows),
        "pred": csr_of_rows(in_rows) if directed else None,
        "columns": columns, "pred_exact": True,
        "native": {"src": [u for u, _ in edges], "dst": [v for _, v in edges],
                   "slot_edge": slot_edge, "attrs": [(a, list(vs), bytes(ks)) for a, vs, ks in attrs]},
    })


def _same_floats(a, b):
    return struct.pack(f"<{len(a)}d", *a) == struct.pack(f"<{len(b)}d", *b)


def assert_same_graph(a, b):
    """Every accessor of a and b agrees, and both serialize to the same bytes."""
    assert len(a) == len(b) and a.directed == b.directed
    assert a.is_native() == b.is_native() and a.has_exact_pred() == b.has_exact_pred()
    for v in range(len(a)):
        assert a.neighbors(v) == b.neighbors(v)
        assert a.predecessors(v) == b.predecessors(v)
    assert a.degrees() == b.degrees()
    assert a.edges_in_order() == b.edges_in_order()
    assert a.number_of_edges() == b.number_of_edges()
    ea, eb = a.native_edges(), b.native_edges()
    assert (ea is None) == (eb is None)
    if ea is not None:
        assert ea[:2] == eb[:2] and len(ea[2]) == len(eb[2])
        for (na, va, ka), (nb, vb, kb) in zip(ea[2], eb[2]):
            assert na == nb and ka == kb and _same_floats(va, vb)
    names = a.attribute_names()
    assert names == b.attribute_names()
    for name in names + [None, "absent"]:
        assert a.weight_info(name) == b.weight_info(name)
        assert a.weight_mixed(name) == b.weight_mixed(name)
    assert a.__reduce__()[1][0] == b.__reduce__()[1][0]
