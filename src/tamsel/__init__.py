"""tamsel: a fast native back end for NetworkX graph algorithms."""

from tamsel import _core

__all__ = ["_core"]
