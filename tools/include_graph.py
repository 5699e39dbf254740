#!/usr/bin/env python3
"""Measures the include graph of src/ against the layers.

Reads every `#include "folder/..."` line under src/, maps each file to its
subsystem folder (the longest folder prefix) and each folder to its layer,
and prints:
  - the number of folder-to-folder arrows (distinct pairs of folders where a
    file of the first includes a file of the second),
  - how many of them run upward, from a lower layer to a higher one,
  - the circles of files that include each other in a loop (strongly
    connected components of the file graph, where a header and the source of
    the same name are one file: the source implements what the header
    declares), and those among them whose files stand in more than one layer.

The layers come from cmake/Layers.cmake. With --per-folder, every subsystem
folder is its own layer, in the build order of src/CMakeLists.txt: the
layering the build had before the folders were grouped.

    tools/include_graph.py [--root <checkout>] [--per-folder] [--list]
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.inc')


def read_layers(root):
    """[(layer, [folders])] bottom to top, from cmake/Layers.cmake."""
    text = open(os.path.join(root, 'cmake', 'Layers.cmake')).read()
    layers = []
    for match in re.finditer(r'^thyrrel_layer\(\s*(\w+)\s+"[^"]*"\s+FOLDERS\s+([^)]*)\)', text, re.M):
        layers.append((match.group(1), match.group(2).split()))
    if not layers:
        sys.exit('no thyrrel_layer() declarations in cmake/Layers.cmake')
    return layers


def read_folder_order(root):
    """Every subsystem folder its own layer, in the build order of src/CMakeLists.txt."""
    text = open(os.path.join(root, 'src', 'CMakeLists.txt')).read()
    folders = re.findall(r'^thyrrel_subsystem\(\s*\w+\s+([\w/]+)', text, re.M)
    return [(folder, [folder]) for folder in folders]


def folder_of(path, folders):
    best = None
    for folder in folders:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def unit(path):
    """A header and its source are one file of the graph."""
    return os.path.splitext(path)[0]


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative: the components of more than one file."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges.get(succ, ())))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return components


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    parser.add_argument('--per-folder', action='store_true',
                        help='every folder its own layer, in the build order')
    parser.add_argument('--list', action='store_true', help='list the upward arrows and the circles')
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    layers = read_folder_order(root) if args.per_folder else read_layers(root)
    layer_of = {}
    for rank, (_, folders) in enumerate(layers):
        for folder in folders:
            layer_of[folder] = rank
    folders = list(layer_of)

    src = os.path.join(root, 'src')
    files = []
    for directory, _, names in os.walk(src):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(directory, name), src))
    files.sort()
    known = set(files)

    edges = {}
    arrows = {}
    for path in files:
        source_folder = folder_of(path, folders)
        if source_folder is None:
            continue
        with open(os.path.join(src, path), errors='replace') as handle:
            targets = INCLUDE.findall(handle.read())
        for target in targets:
            target_folder = folder_of(target, folders)
            if target_folder is None:
                continue
            if target in known and unit(target) != unit(path):
                edges.setdefault(unit(path), set()).add(unit(target))
            if target_folder != source_folder:
                arrows.setdefault((source_folder, target_folder), []).append(path + ': ' + target)

    upward = {pair: lines for pair, lines in arrows.items() if layer_of[pair[1]] > layer_of[pair[0]]}
    upward_includes = sum(len(lines) for lines in upward.values())
    components = strongly_connected(sorted({unit(path) for path in files}), edges)

    def layers_of(component):
        return {layer_of[folder_of(path, folders)] for path in component if folder_of(path, folders)}

    crossing = [component for component in components if len(layers_of(component)) > 1]

    print('layers: %d, folders: %d' % (len(layers), len(folders)))
    print('folder-to-folder arrows: %d' % len(arrows))
    print('upward arrows: %d (%d includes)' % (len(upward), upward_includes))
    print('circles of files: %d (largest %d files)' % (len(components), max((len(c) for c in components), default=0)))
    print('circles across layers: %d (%d files)' % (len(crossing), sum(len(c) for c in crossing)))
    if args.list:
        for pair in sorted(upward, key=lambda p: (layer_of[p[0]], p)):
            print('upward %s -> %s (%d)' % (pair[0], pair[1], len(upward[pair])))
            for line in sorted(upward[pair]):
                print('    ' + line)
        for component in crossing:
            print('circle across layers (%d files):' % len(component))
            for path in component:
                print('    ' + path)
    return 0


if __name__ == '__main__':
    sys.exit(main())
