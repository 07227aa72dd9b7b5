"""Attribute names quoted in "edge attribute {:?} was not converted": which
characters are written as \\u{hex}, checked through the compiled table."""

import re
import unicodedata

import pytest

from tamsel import _core

GRAPH = _core.build_graph([0, 1], {0: 0, 1: 1}, {0: {1: {}}, 1: {0: {}}}, False, [])


def quoted(name):
    with pytest.raises(NotImplementedError) as e:
        GRAPH.dijkstra_lengths(0, name)
    m = re.fullmatch(r'edge attribute (".*") was not converted', str(e.value), re.S)
    assert m, str(e.value)
    return m.group(1)


@pytest.mark.parametrize("name, expected", [
    ('a"b\\c', r'"a\"b\\c"'),
    ("\t\r\n\0", r'"\t\r\n\0"'),
    ("it's é ß 中", "\"it's é ß 中\""),
    ("a b", '"a b"'),
    ("\x7f\xa0\u2028", r'"\u{7f}\u{a0}\u{2028}"'),     # control, no-break space, line separator
    ("\u0378\ue000\U000e0001", r'"\u{378}\u{e000}\u{e0001}"'),  # unassigned, private use, format
    ("e\u0301\u20dd", r'"e\u{301}\u{20dd}"'),          # nonspacing and enclosing marks
    # spacing marks and letters that extend graphemes (Other_Grapheme_Extend)
    ("\u09be\u0cd5\u200c\uff9e\U0001d16e", r'"\u{9be}\u{cd5}\u{200c}\u{ff9e}\u{1d16e}"'),
    ("\U00011930", r'"\u{11930}"'),
    # an emoji modifier extends clusters without being Grapheme_Extend; a
    # character new in Unicode 15.1 is assigned and printable
    ("\U0001f3fb\U0002ebf0\u31ef", '"\U0001f3fb\U0002ebf0\u31ef"'),
])
def test_quoted_name(name, expected):
    assert quoted(name) == expected


def test_agrees_with_the_interpreters_unicode_data():
    # Every character the interpreter's database assigns (its version may be
    # older than the table's, so unassigned ones are left out) is escaped
    # exactly when it is not printable or is a nonspacing or enclosing mark;
    # the table may escape more (spacing extenders), never fewer.
    special = {'"': r"\"", "\\": "\\\\", "\t": r"\t", "\r": r"\r", "\n": r"\n", "\0": r"\0"}
    chars = [chr(cp) for cp in range(0x110000)
             if unicodedata.category(chr(cp)) not in ("Cn", "Cs") and chr(cp) not in special]
    body = quoted("".join(chars))[1:-1]
    pieces = re.findall(r"\\u\{([0-9a-f]+)\}|(.)", body, re.S)
    assert len(pieces) == len(chars)
    extra = []
    for ch, (hexcode, plain) in zip(chars, pieces):
        if hexcode:
            assert int(hexcode, 16) == ord(ch)
        else:
            assert plain == ch
        must = not ch.isprintable() or unicodedata.category(ch) in ("Mn", "Me")
        if must:
            assert hexcode, f"U+{ord(ch):04X} not escaped"
        elif hexcode:
            extra.append(ord(ch))
    # the escaped printable characters are the spacing marks and letters of
    # Other_Grapheme_Extend
    assert all(unicodedata.category(chr(cp)) in ("Mc", "Lm") for cp in extra), [hex(c) for c in extra]
    assert 0x11930 in extra and 0x9BE in extra and 0xFF9E in extra
