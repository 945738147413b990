"""The quality judge reads the mosaics' shapes from the program (mosaic-shapes) as the program
draws them: every pattern of each mosaic set once, each shape where its cells are.

Usage: judge_shapes_check.py MOSAIC_SHAPES_EXE"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_art_quality import ProgramMosaics  # noqa: E402

W, H = 12, 24


def cells(rows, *filled):
    """A 2 x rows grid's coverage with the cells numbered from 1, along the rows, filled."""
    cov = np.zeros((H, W), dtype=np.float32)
    for cell in filled:
        r, c = divmod(cell - 1, 2)
        cov[H * r // rows:H * (r + 1) // rows, W * c // 2:W * (c + 1) // 2] = 1
    return cov


def main():
    mosaics = ProgramMosaics(sys.argv[1], W, H)
    failures = []
    for name, count in (("ascii", 95), ("blocks", 33), ("braille", 256), ("sextants", 64), ("octants", 256)):
        chars = mosaics.sets.get(name, "")
        if len(chars) != count:
            failures.append("%s: %d characters, not %d" % (name, len(chars), count))
        if name in ("sextants", "octants"):
            shapes = {(mosaics.cell(ord(ch)) if ch != " " else np.zeros((H, W), np.float32)).tobytes()
                      for ch in chars if ch == " " or mosaics.cell(ord(ch)) is not None}
            if len(shapes) != count:
                failures.append("%s: %d different shapes, not %d" % (name, len(shapes), count))
    expected = {0x1CD00: cells(4, 3), 0x1CDE5: cells(4, 2, 3, 4, 5, 6, 7, 8), 0x1FB82: cells(4, 1, 2),
                0x1CEA0: cells(4, 8), 0x1FBE6: cells(4, 3, 5), 0x1FB00: cells(3, 1), 0x1FB3B: cells(3, 2, 3, 4, 5, 6),
                0x259A: cells(2, 1, 4), 0x2592: cells(1, 1, 2) * 0.5}
    for code, cov in expected.items():
        got = mosaics.cell(code)
        if got is None or not np.array_equal(got, cov):
            failures.append("U+%04X is not drawn where its cells are" % code)
    if mosaics.cell(ord("A")) is not None:
        failures.append("a letter is drawn as a shape")
    for failure in failures:
        print("judge_shapes_check: " + failure, file=sys.stderr)
    if not failures:
        print("judge_shapes_check: the judge draws every mosaic as the program does")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
