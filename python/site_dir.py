"""Prints where the package goes, relative to an install prefix: the folder of the interpreter's
module path that lies under the prefix (its site-packages there), else its platlib's place
relative to its own prefix. Usage: site_dir.py PREFIX PLATLIB."""
import os
import sys

prefix = os.path.realpath(sys.argv[1])
platlib = os.path.realpath(sys.argv[2])
for folder in [platlib] + [os.path.realpath(p) for p in sys.path]:
    if os.path.basename(folder) in ('site-packages', 'dist-packages') and \
            os.path.commonpath([folder, prefix]) == prefix:
        print(os.path.relpath(folder, prefix))
        sys.exit(0)
print(os.path.relpath(platlib, os.path.realpath(sys.prefix)))
