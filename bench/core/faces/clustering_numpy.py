"""The face grouping's two sums in numpy, the reference the clustering benchmark is held to.

usage: clustering_numpy.py suggest|link N REPEATS
  suggest: one unit embedding against N known ones, the five most similar kept (A @ e, argpartition)
  link:    N waiting embeddings linked where their similarity reaches 0.55 (P @ P.T, then a
           union-find over the pairs found)
Prints the median seconds of one run. numpy's own threads are held to one by the caller
(OPENBLAS_NUM_THREADS and friends), as the program's clustering runs on one thread.
"""
import sys
import time

import numpy as np


def unit_rows(rng, n):
    rows = rng.standard_normal((n, 512), dtype=np.float32)
    return rows / np.linalg.norm(rows, axis=1, keepdims=True)


def suggest(anchors, face):
    sims = anchors @ face
    best = np.argpartition(-sims, 5)[:5]
    return best[np.argsort(-sims[best], kind="stable")]


def link(pending, threshold=0.55):
    sims = pending @ pending.T
    parents = list(range(len(pending)))

    def root(node):
        while parents[node] != node:
            parents[node] = parents[parents[node]]
            node = parents[node]
        return node

    for u, w in np.argwhere(np.tril(sims >= threshold, -1)):
        ru, rw = root(u), root(w)
        if ru != rw:
            parents[ru] = rw
    return parents


def main():
    mode, n, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = np.random.default_rng(9)
    rows = unit_rows(rng, n)
    face = unit_rows(rng, 1)[0]
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        if mode == "suggest":
            suggest(rows, face)
        else:
            link(rows)
        times.append(time.perf_counter() - start)
    print("%.6f" % float(np.median(times)))


if __name__ == "__main__":
    main()
