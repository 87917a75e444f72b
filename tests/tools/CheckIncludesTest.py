#!/usr/bin/env python3
"""The include check on small source trees: it passes the arrows the layers allow
and names every forbidden one by file and line."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-includes.py')


class CheckIncludesTest(unittest.TestCase):
    def run_on(self, files):
        """Runs the check on a tree of {path: text}; returns (exit code, output)."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w') as f:
                    f.write(text)
            qt = os.path.join(root, 'qt')
            for header in ('QtCore/QString', 'QtGui/QImage', 'QtWidgets/QWidget', 'QtNetwork/QTcpSocket'):
                os.makedirs(os.path.join(qt, os.path.dirname(header)), exist_ok=True)
                open(os.path.join(qt, header), 'w').close()
            result = subprocess.run([sys.executable, CHECKER, root, '--qt-include-dir', qt],
                                    capture_output=True, text=True)
            return result.returncode, result.stdout

    def test_allowed_includes_pass(self):
        code, output = self.run_on({
            'core/common/KXA.h': '#include <QImage>\n#include "ZelLangIds.h"\n',  # generated header
            'core/project/KXP.h': '#include "core/measurements/KXM.h"\n#include "core/common/KXA.h"\n',
            'layout/objects/KXB.h': '#include "core/project/KXP.h"\n#include "layout/drawing/G.h"\n',
            'layout/render/R.cpp': '#include "layout/page/C.h"\n#include "layout/objects/KXB.h"\n',
            'script/host/H.cpp': '#include "script/engine/E.h"\n#include <QWidget>\n',
            'app/model/M.cpp': '#include "M.h"\n#include "layout/objects/KXB.h"\n#include <QString>\n',
            'app/model/M.h': '#include <QtGui/QImage>\n',
            'app/settings/S.cpp': '#include "app/dialogs/D.h"\n#include "app/controls/C.h"\n'
                                  '#include "app/model/M.h"\n#include "script/host/H.h"\n',
            'app/main/W.cpp': '#include "app/settings/S.h"\n#include "app/editors/E.h"\n#include <QTcpSocket>\n',
        })
        self.assertEqual(code, 0, output)

    def test_each_forbidden_include_is_named_by_file_and_line(self):
        cases = [
            # (file, include, what the report names)
            ('core/common/KXA.cpp', '"layout/objects/KXB.h"', 'core/common/KXA.cpp:2: includes "layout/objects/KXB.h"'),
            ('core/common/KXL.cpp', '"core/project/KXP.h"', 'core/common/KXL.cpp:2: includes "core/project/KXP.h"'),
            ('core/measurements/KXM.cpp', '"core/samples/KXS.h"',
             'core/measurements/KXM.cpp:2: includes "core/samples/KXS.h"'),
            ('layout/objects/KXB.cpp', '"script/engine/E.h"', 'layout/objects/KXB.cpp:2: includes "script/engine/E.h"'),
            ('layout/objects/KXT.cpp', '"layout/render/R.h"', 'layout/objects/KXT.cpp:2: includes "layout/render/R.h"'),
            ('core/KXLoose.cpp', '"core/common/KXA.h"', 'core/KXLoose.cpp:1: no include rule'),
            ('script/engine/E.cpp', '"script/libs/L.h"', 'script/engine/E.cpp:2: includes "script/libs/L.h"'),
            ('script/host/H.cpp', '"app/main/W.h"', 'script/host/H.cpp:2: includes "app/main/W.h"'),
            ('app/model/M.cpp', '"app/settings/S.h"', 'app/model/M.cpp:2: includes "app/settings/S.h"'),
            ('app/model/M.h', '<QWidget>', 'app/model/M.h:2: includes <QWidget> of QtWidgets'),
            ('app/model/N.h', '<QtWidgets/QWidget>', 'app/model/N.h:2: includes <QtWidgets/QWidget>'),
            ('core/shifts/KXC.h', '<QTcpSocket>', 'core/shifts/KXC.h:2: includes <QTcpSocket> of QtNetwork'),
            ('app/dialogs/D.cpp', '"app/settings/S.h"', 'app/dialogs/D.cpp:2: includes "app/settings/S.h"'),
            ('app/editors/E.cpp', '"../main/W.h"', 'app/editors/E.cpp:2: includes "../main/W.h"'),
            ('app/controls/C.cpp', '"app/dialogs/D.h"', 'app/controls/C.cpp:2: includes "app/dialogs/D.h"'),
            ('app/newfamily/F.cpp', '"core/common/KXA.h"', 'app/newfamily/F.cpp:1: no include rule'),
        ]
        files = {'app/main/W.h': '', 'core/common/KXA.h': ''}
        for path, include, _ in cases:
            files[path] = f'// {path}\n#include {include}\n'
        code, output = self.run_on(files)
        self.assertEqual(code, 1)
        for _, _, expected in cases:
            self.assertIn(expected, output)
        self.assertIn(f'{len(cases)} forbidden include(s)', output)


if __name__ == '__main__':
    unittest.main()
