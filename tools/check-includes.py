#!/usr/bin/env python3
"""Checks that the sources include only what their layer may use.

The layers build on each other in one direction: core, then layout and script,
then the window layer app/. Inside script/ the interpreter knows neither its
libraries nor the host, and the host knows no class of app/. Inside app/ the
widget-free model knows no window family, the families of windows may use the
shared dialogs, controls and model, and only the main window uses them all.
The layers without widgets include only the Qt modules they link.

Every #include of a source under core/, layout/, script/ or app/ is checked;
includes of standard and third-party headers and of generated headers pass. A
file in a folder without a rule fails too, so a new folder gets its rule here.

Usage: check-includes.py SOURCE_ROOT [--qt-include-dir DIR]
Prints each forbidden include as file:line and exits with 1 when there is one.
"""
import argparse
import os
import re
import sys

# (folder, folders it may include, Qt modules it may include or None for any).
# The first rule whose folder starts the file's path decides; its own folder is
# always allowed.
RULES = [
    # core/: the platform helpers, the common utilities, then the domains, each
    # using only those below it.
    ('core/platform/', [], {'QtCore', 'QtGui'}),
    ('core/common/', ['core/platform/'], {'QtCore', 'QtGui'}),
    ('core/features/', ['core/platform/', 'core/common/'], {'QtCore', 'QtGui'}),
    ('core/shifts/', ['core/platform/', 'core/common/'], {'QtCore', 'QtGui'}),
    ('core/measurements/', ['core/platform/', 'core/common/', 'core/features/', 'core/shifts/'],
     {'QtCore', 'QtGui'}),
    ('core/project/', ['core/platform/', 'core/common/', 'core/features/', 'core/shifts/',
                       'core/measurements/'], {'QtCore', 'QtGui'}),
    ('core/samples/', ['core/platform/', 'core/common/', 'core/features/', 'core/shifts/',
                       'core/measurements/', 'core/project/'], {'QtCore', 'QtGui'}),
    # layout/: the drawing primitives, the page objects, the dashboard objects, the
    # object container of a page, then the page renderer.
    ('layout/drawing/', ['core/'], {'QtCore', 'QtGui', 'QtSvg'}),
    ('layout/objects/', ['core/', 'layout/drawing/'], {'QtCore', 'QtGui', 'QtSvg'}),
    ('layout/dashboard/', ['core/', 'layout/drawing/', 'layout/objects/'], {'QtCore', 'QtGui', 'QtSvg'}),
    ('layout/page/', ['core/', 'layout/drawing/', 'layout/objects/', 'layout/dashboard/'],
     {'QtCore', 'QtGui', 'QtSvg'}),
    ('layout/render/', ['core/', 'layout/'], {'QtCore', 'QtGui', 'QtSvg'}),
    ('script/engine/', ['core/'], {'QtCore'}),
    ('script/mail/', ['core/'], {'QtCore', 'QtGui'}),
    ('script/libs/', ['core/', 'script/engine/', 'script/mail/'], {'QtCore', 'QtGui'}),
    ('script/host/', ['core/', 'script/engine/', 'script/libs/', 'script/mail/'], None),
    ('app/model/', ['core/', 'layout/'], {'QtCore', 'QtGui'}),
    ('app/controls/', ['core/', 'layout/', 'script/', 'app/model/'], None),
    ('app/dialogs/', ['core/', 'layout/', 'script/', 'app/model/', 'app/controls/'], None),
    ('app/settings/', ['core/', 'layout/', 'script/', 'app/model/', 'app/controls/', 'app/dialogs/'], None),
    ('app/editors/', ['core/', 'layout/', 'script/', 'app/model/', 'app/controls/', 'app/dialogs/'], None),
    ('app/service/', ['core/', 'layout/', 'script/', 'app/model/', 'app/controls/', 'app/dialogs/'], None),
    ('app/main/', ['core/', 'layout/', 'script/', 'app/'], None),
]
CHECKED_FOLDERS = ['core', 'layout', 'script', 'app']
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rule_of(path):
    for rule in RULES:
        if path.startswith(rule[0]):
            return rule
    return None


class QtModules:
    """Finds the Qt module of a header such as <QWidget> or <QtGui/QImage>."""

    def __init__(self, include_dir):
        self.include_dir = include_dir
        self.modules = sorted(m for m in os.listdir(include_dir) if m.startswith('Qt')) if include_dir else []
        self.cache = {}

    def module_of(self, header):
        if '/' in header:
            first = header.split('/', 1)[0]
            return first if first.startswith('Qt') else None
        if not header.startswith('Q') or not self.modules:
            return None
        if header not in self.cache:
            self.cache[header] = next(
                (m for m in self.modules if os.path.isfile(os.path.join(self.include_dir, m, header))), None)
        return self.cache[header]


def check_file(root, path, qt):
    """Forbidden includes of one file (path relative to root) as messages."""
    rule = rule_of(path)
    if rule is None:
        return [f'{path}:1: no include rule for this folder (add one to {os.path.basename(__file__)})']
    folder, allowed, qt_allowed = rule
    allowed = allowed + [folder]
    problems = []
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            if kind == '"':
                target = name
                if not any(name.startswith(top + '/') for top in CHECKED_FOLDERS):
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
                    if not os.path.isfile(os.path.join(root, beside)):
                        continue  # a generated header
                    target = beside
                if not any(target.startswith(a) for a in allowed):
                    problems.append(f'{path}:{number}: includes "{name}": {folder} may include only '
                                    + ', '.join(allowed))
            elif qt_allowed is not None:
                module = qt.module_of(name)
                if module and module not in qt_allowed:
                    problems.append(f'{path}:{number}: includes <{name}> of {module}: {folder} may use only '
                                    + ', '.join(sorted(qt_allowed)))
    return problems


def check_tree(root, qt):
    problems = []
    for top in CHECKED_FOLDERS:
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(('.h', '.cpp')):
                    path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, '/')
                    problems += check_file(root, path, qt)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('root')
    parser.add_argument('--qt-include-dir', help='the folder holding QtCore/, QtGui/, QtWidgets/ ...')
    args = parser.parse_args()
    problems = check_tree(args.root, QtModules(args.qt_include_dir))
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} forbidden include(s)')
        return 1
    print('includes follow the layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
