"""Core numbers, bipartiteness, greedy colouring, label propagation and
Kruskal's forest: differential against NetworkX over the seeded corpus and
NetworkX's named graphs (orders included), then the cases NetworkX cannot
show (non-settling label propagation, NaN weights, native unit weights).

Multigraphs: the converter keeps one slot per neighbour pair with the
minimum parallel weight, so greedy_color (NetworkX sorts by multigraph
degree) and the maximum forest (NetworkX uses the largest parallel weight)
are left to NetworkX there; the minimum forest and the rest are compared.
"""

import math
import random
from collections import defaultdict

import networkx as nx
import pytest

from tamsel import _core
from corpus import WEIGHT_KINDS, convert, small_corpus, with_weights


def named_graphs():
    return [
        ("karate", nx.karate_club_graph()),
        ("lesmis", nx.les_miserables_graph()),
        ("florentine", nx.florentine_families_graph()),
        ("davis", nx.davis_southern_women_graph()),
    ]


def more_graphs():
    """Rows not in position order, many equal degrees, reciprocal pairs."""
    out = [("tree", nx.balanced_tree(2, 4)), ("grid45", nx.grid_2d_graph(4, 5))]
    for s in range(3):
        out.append((f"ws{s}", nx.watts_strogatz_graph(30, 4, 0.3, seed=s)))
        out.append((f"regular{s}", nx.random_regular_graph(3, 20, seed=s)))
        out.append((f"reciprocal{s}", nx.DiGraph(nx.gnp_random_graph(20, 0.2, seed=700 + s))))
        out.append((f"kout{s}", nx.random_k_out_graph(20, 3, 0.5, seed=s)))
    return out


CORPUS = small_corpus() + named_graphs() + more_graphs()
ids = [name for name, _ in CORPUS]


def native(edges, n, directed=False):
    g, _, _ = _core.build_native(edges, list(range(n)), directed, "weight")
    return g


# ---- core numbers and bipartiteness -------------------------------------

@pytest.mark.parametrize("name,G", CORPUS, ids=ids)
def test_core_number_and_is_bipartite_match_networkx(name, G):
    g, nodes, _ = convert(G)
    assert g.is_bipartite() == nx.is_bipartite(G)
    if G.is_multigraph():
        return  # NetworkX refuses multigraphs
    cores = g.core_number()
    if nx.number_of_selfloops(G):
        assert cores is None
        with pytest.raises(nx.NetworkXNotImplemented):
            nx.core_number(G)
    else:
        assert dict(zip(nodes, cores)) == nx.core_number(G)


@pytest.mark.parametrize("edges,n,directed,cores,bipartite", [
    ([], 0, False, [], True),
    ([(0, 1), (1, 2)], 4, False, [1, 1, 1, 0], True),          # isolated node: 0
    ([(0, 1), (1, 2), (2, 0)], 3, False, [2, 2, 2], False),
    ([(0, 1), (1, 0)], 2, True, [2, 2], True),                  # each counts the other twice
    ([(0, 1), (1, 2), (2, 0)], 3, True, [2, 2, 2], False),      # direction ignored
    ([(0, 1), (1, 2), (2, 3), (3, 0)], 4, True, [2, 2, 2, 2], True),
    ([(0, 1), (1, 2), (3, 4), (4, 5), (5, 3)], 6, False, [1, 1, 1, 2, 2, 2], False),  # one odd component
    ([(0, 1), (2, 2)], 3, False, None, False),                  # a self-loop anywhere
    ([(0, 1), (2, 2)], 3, True, None, False),
])
def test_core_number_and_is_bipartite_cases(edges, n, directed, cores, bipartite):
    g = native(edges, n, directed)
    assert g.core_number() == cores
    assert g.is_bipartite() is bipartite


def test_core_number_on_rows_with_parallel_slots():
    # build_rx keeps parallel edges: each slot counts towards the degree.
    if not hasattr(_core, "build_rx"):
        pytest.skip("build_rx is not in this build")
    g = _core.build_rx(3, False, [0, 0, 1], [1, 1, 2])
    assert g.core_number() == [2, 2, 1]


# ---- greedy colouring ----------------------------------------------------

def colour_dict(g, nodes):
    order, colors = g.greedy_color()
    assert sorted(order) == list(range(len(nodes)))
    return {nodes[v]: colors[v] for v in order}


SIMPLE = [(name, G) for name, G in CORPUS if not G.is_multigraph()]


@pytest.mark.parametrize("name,G", SIMPLE, ids=[n for n, _ in SIMPLE])
def test_greedy_color_matches_networkx(name, G):
    g, nodes, _ = convert(G)
    expected = nx.greedy_color(G, strategy="largest_first")
    got = colour_dict(g, nodes)
    assert list(got.items()) == list(expected.items())


@pytest.mark.parametrize("edges,n,directed,order,colors", [
    ([], 0, False, [], []),
    ([], 3, False, [0, 1, 2], [0, 0, 0]),
    ([(3, 0), (3, 1), (3, 2), (3, 4)], 5, False, [3, 0, 1, 2, 4], [1, 1, 1, 0, 1]),
    ([(0, 1), (1, 2), (2, 3), (3, 0)], 4, False, [0, 1, 2, 3], [0, 1, 0, 1]),
    # The self-loop adds two to node 2's degree, not a colour constraint.
    ([(0, 1), (1, 2), (2, 2)], 3, False, [2, 1, 0], [0, 1, 0]),
    ([(0, 1)], 2, True, [0, 1], [0, 0]),                        # successors only
])
def test_greedy_color_cases(edges, n, directed, order, colors):
    assert native(edges, n, directed).greedy_color() == (order, colors)


def test_greedy_color_stamps_survive_many_colours():
    # K6 needs six colours, then a pendant of the last node reuses colour 0.
    G = nx.complete_graph(6)
    G.add_edge(5, 6)
    g, nodes, _ = convert(G)
    assert list(colour_dict(g, nodes).items()) == list(nx.greedy_color(G).items())


# ---- label propagation ---------------------------------------------------

def networkx_visit_order(G, index):
    """The node order of label_propagation_communities' passes: greedy
    colouring groups built as NetworkX's _color_network builds them (same
    insertions, so the same set iteration order)."""
    coloring = {}
    for node, color in nx.greedy_color(G).items():
        if color in coloring:
            coloring[color].add(node)
        else:
            coloring[color] = {node}
    return [index[v] for nodes in coloring.values() for v in nodes]


def communities(labels, nodes):
    clusters = defaultdict(set)
    for i, label in enumerate(labels):
        clusters[label].add(nodes[i])
    return list(clusters.values())


UNDIRECTED = [(name, G) for name, G in CORPUS if not G.is_directed()]


@pytest.mark.parametrize("name,G", UNDIRECTED, ids=[n for n, _ in UNDIRECTED])
def test_label_propagation_matches_networkx(name, G):
    g, nodes, index = convert(G)
    labels = g.label_propagation(networkx_visit_order(G, index))
    assert communities(labels, nodes) == list(nx.community.label_propagation_communities(G))


@pytest.mark.parametrize("edges,n,order,labels", [
    ([], 0, [], []),
    ([], 3, [], [0, 1, 2]),
    ([], 3, [2, 2], [0, 1, 2]),
    ([(0, 1)], 2, [0, 1], [1, 1]),
    ([(0, 1), (0, 2), (1, 2)], 3, [0, 1, 2], [2, 2, 2]),
    ([(0, 0), (1, 2)], 3, [0, 1, 2], [0, 2, 2]),     # a lone self-loop keeps its label
    # Node 1 holds 1 among the tied {0, 1, 3, 4}; once 0 has taken 4, the
    # second visit of 1 in the same pass sees 4 twice and takes it. Without
    # the repeat the labelling settles as [4, 1, 1, 1, 4].
    ([(0, 1), (0, 4), (1, 2), (1, 3), (1, 4)], 5, [2, 1, 0, 1, 3, 4], [4, 4, 4, 4, 4]),
    ([(0, 1), (0, 4), (1, 2), (1, 3), (1, 4)], 5, [2, 1, 0, 3, 4], [4, 1, 1, 1, 4]),
])
def test_label_propagation_cases(edges, n, order, labels):
    assert native(edges, n).label_propagation(order) == labels


@pytest.mark.parametrize("edges,n,directed,order", [
    ([(0, 1), (1, 2), (2, 0)], 3, True, [0, 1, 2]),   # successor labels keep rotating
    ([(0, 1), (1, 2)], 3, False, [0, 1]),             # node 2 is never visited
    ([(0, 1)], 2, False, []),                         # nothing visited, labels incomplete
])
def test_label_propagation_that_cannot_settle_is_refused(edges, n, directed, order):
    with pytest.raises(ValueError, match="^label propagation does not converge for this graph and order$"):
        native(edges, n, directed).label_propagation(order)


def test_label_propagation_index_error():
    with pytest.raises(IndexError, match="node index out of range"):
        native([(0, 1)], 2).label_propagation([0, 2])


# ---- Kruskal -------------------------------------------------------------

KRUSKAL_KINDS = [None, "int", "float", "tiefloat", "zero", "mixed"]


def networkx_forest(G, maximum, weight):
    if G.is_directed():
        edges = nx.algorithms.tree.mst.kruskal_mst_edges(G, not maximum, weight=weight, keys=False, data=False)
    elif G.is_multigraph():
        edges = nx.minimum_spanning_edges(G, algorithm="kruskal", weight=weight, keys=False, data=False)
    elif maximum:
        edges = nx.maximum_spanning_edges(G, algorithm="kruskal", weight=weight, data=False)
    else:
        edges = nx.minimum_spanning_edges(G, algorithm="kruskal", weight=weight, data=False)
    return list(edges)


@pytest.mark.parametrize("kind", KRUSKAL_KINDS, ids=str)
@pytest.mark.parametrize("name,G", CORPUS, ids=ids)
def test_kruskal_matches_networkx(name, G, kind):
    H = G if kind is None else with_weights(G, kind, seed=len(G))
    g, nodes, _ = convert(H)
    weight = None if kind is None else "weight"
    nx_weight = "__absent__" if kind is None else "weight"   # absent attribute: weight 1
    for maximum in (False, True):
        if maximum and G.is_multigraph():
            continue
        us, vs = g.kruskal(weight, maximum)
        assert [(nodes[u], nodes[v]) for u, v in zip(us, vs)] == networkx_forest(H, maximum, nx_weight)


SIGNED = lambda r: r.choice([-0.0, 0.0, -2.5, 1e-300, -1e-300, 3.0, 1e300, math.inf, -math.inf])  # noqa: E731


@pytest.mark.parametrize("directed", [False, True])
@pytest.mark.parametrize("make", [WEIGHT_KINDS["tiefloat"], WEIGHT_KINDS["float"], WEIGHT_KINDS["int"], SIGNED],
                         ids=["tiefloat", "float", "int", "signed"])
def test_kruskal_many_candidates_match_networkx(make, directed):
    # Thousands of candidates: the sort takes its radix path there.
    G = nx.gnm_random_graph(3000, 9000, seed=5, directed=directed)
    rng = random.Random(9)
    for _, _, d in G.edges(data=True):
        d["weight"] = make(rng)
    g, nodes, _ = convert(G)
    for maximum in (False, True):
        us, vs = g.kruskal("weight", maximum)
        assert [(nodes[u], nodes[v]) for u, v in zip(us, vs)] == networkx_forest(G, maximum, "weight")


def test_kruskal_keeps_n_minus_components_edges():
    G = nx.disjoint_union(nx.gnp_random_graph(30, 0.2, seed=3), nx.cycle_graph(5))
    G.add_nodes_from([100, 101])
    g, _, _ = convert(with_weights(G, "float", seed=1))
    us, vs = g.kruskal("weight", False)
    assert len(us) == len(G) - nx.number_connected_components(G)


@pytest.mark.parametrize("edges,n,directed,weight,maximum,kept", [
    ([], 0, False, "weight", False, []),
    ([], 3, False, "weight", True, []),
    ([(0, 0, 1.0), (1, 1, 2.0)], 2, False, "weight", False, []),             # self-loops never kept
    ([(0, 1, 1.0), (1, 2, 1.0), (0, 2, 1.0)], 3, False, "weight", False, [(0, 1), (0, 2)]),
    ([(0, 1, 1.0), (1, 2, 1.0), (0, 2, 1.0)], 3, False, "weight", True, [(0, 1), (0, 2)]),
    # -0.0 and 0.0 tie (candidate order); infinities sort to the ends.
    ([(0, 1, 0.0), (1, 2, -0.0), (0, 2, -1.0)], 3, False, "weight", False, [(0, 2), (0, 1)]),
    ([(0, 1, 0.0), (1, 2, -0.0), (0, 2, -1.0)], 3, False, "weight", True, [(0, 1), (1, 2)]),
    ([(0, 1, math.inf), (1, 2, 5.0), (2, 3, -math.inf), (3, 0, 0.5)], 4, False, "weight", False,
     [(2, 3), (0, 3), (1, 2)]),
    ([(0, 1, math.inf), (1, 2, 5.0), (2, 3, -math.inf), (3, 0, 0.5)], 4, False, "weight", True,
     [(0, 1), (1, 2), (0, 3)]),
    # A reciprocal pair: only the first in sorted order is kept.
    ([(0, 1, 2.0), (1, 0, 1.0)], 2, True, "weight", False, [(1, 0)]),
    ([(0, 1, 2.0), (1, 0, 1.0)], 2, True, "weight", True, [(0, 1)]),
    # No name, or a name a native graph does not hold: every edge weighs 1.0.
    ([(0, 1, 9.0), (1, 2, 1.0), (0, 2, 0.5)], 3, False, None, False, [(0, 1), (0, 2)]),
    ([(0, 1, 9.0), (1, 2, 1.0), (0, 2, 0.5)], 3, False, "other", True, [(0, 1), (0, 2)]),
    # One candidate is kept whatever its weight; no comparison is made.
    ([(0, 1, None)], 2, False, "weight", False, [(0, 1)]),
])
def test_kruskal_cases(edges, n, directed, weight, maximum, kept):
    us, vs = native(edges, n, directed).kruskal(weight, maximum)
    assert list(zip(us, vs)) == kept


@pytest.mark.parametrize("directed", [False, True])
def test_kruskal_with_hidden_weights_is_an_internal_failure(directed):
    G = with_weights(nx.cycle_graph(6, nx.DiGraph() if directed else nx.Graph()), "float", seed=2)
    G[4][5]["weight"] = None
    g, _, _ = convert(G)
    assert g.weight_info("weight")[1]  # the caller sees has_hidden and falls back
    with pytest.raises(BaseException) as info:
        g.kruskal("weight", False)
    assert type(info.value).__name__ == "InternalFailure" and not isinstance(info.value, Exception)
    assert info.value.args == ("no NaN weights",)
    us, vs = g.kruskal(None, False)  # the graph is still usable
    assert list(zip(us, vs)) == networkx_forest(G, False, "__absent__")


def test_kruskal_unconverted_name_on_converted_graph():
    g, _, _ = convert(nx.path_graph(3))
    with pytest.raises(NotImplementedError, match='^edge attribute "w" was not converted$'):
        g.kruskal("w")
