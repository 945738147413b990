"""Each frame of an animation as recognisable as the same frame converted alone.

skribly-convert writes an animation's frames with --frames as the animation shows them: a cell
whose part of the picture barely changed keeps its glyph and colours from the frame before. This
judges what that costs: every frame is extracted as a PNG picture (ImageMagick's convert
-coalesce, which composes frames as a browser does), converted alone, and both it and the frame
as --frames wrote it are scored against the picture by the judge of text_art_quality.py (both
viewing distances; the group's scores). Prints, per mode and width, the mean of each score over
the frames for both, and the largest drop any frame shows (alone minus animated, so that a
positive figure is a loss whichever way the score points).

Usage: animation_quality.py --convert EXE --work DIR [--columns "80 160"] [--group NAME]...
                            [--mode ARGS]... ANIMATION...
  --group NAME    a group of text_art_quality.py; its modes run (default: colour-blocks,
                  colour-ascii and grey-ascii, unless a --mode is given)
  --mode ARGS     a run of skribly-convert with these arguments, as for text_art_quality.py
"""

import argparse
import glob
import os
import re
import subprocess
import sys

import numpy as np

# The judge is imported from beside this file, which leaves no compiled copy in the checkout.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_art_quality as judge  # noqa: E402


def frame_pictures(animation, work):
    """The animation's frames as PNG pictures, in order."""
    name = os.path.splitext(os.path.basename(animation))[0]
    pattern = os.path.join(work, name + "-frame-%04d.png")
    subprocess.run(["convert", animation, "-coalesce", pattern], check=True)
    return sorted(glob.glob(os.path.join(work, name + "-frame-*.png")))


def animated_frames(exe, mode, animation, columns, work):
    """The pages --frames writes for the animation, in order, as cells and page colours."""
    args = judge.mode_args(mode)
    if "--font" not in args:
        args += ["--font", judge.FONT_NAME]
    out = os.path.join(work, "frames-%d-%s" % (columns, re.sub(r"[^A-Za-z0-9]+", "_", mode).strip("_") or "classic"))
    os.makedirs(out, exist_ok=True)
    for old in glob.glob(os.path.join(out, "*")):
        os.remove(old)
    env = dict(os.environ, COLORTERM="truecolor")
    judge.run([exe] + args + ["--columns", str(columns), "--format", "html", "--frames", "--output-dir", out,
                              animation], env)
    pages = []
    for path in sorted(glob.glob(os.path.join(out, "*.htm"))):
        content = open(path, encoding="utf-8", errors="replace").read().lstrip("\ufeff")
        pages.append((judge.parse_html(content), judge.page_colours(content)))
    return pages


def scores_of(cells, colours, picture, columns, rows, font, mode):
    ink, paper = colours
    drawing = judge.render(cells, columns, rows, font, ink, paper)
    photo = judge.load_picture(picture, columns, rows, font)
    if not cells.coloured:
        limit = judge.max_gain(ink, paper, judge.heaviest_ink(font, judge.character_set(mode, cells)))
        return "grey", judge.measure_grey(drawing, photo, rows, columns, font, limit)
    return "colour", judge.measure_colour(drawing, photo, font)


def judge_mode(options, font, animation, pictures, mode, columns):
    animated = animated_frames(options.convert, mode, animation, columns, options.work)
    if len(animated) != len(pictures):
        raise SystemExit("animation_quality: %d frames written, %d extracted" % (len(animated), len(pictures)))
    alone_scores, animated_scores, kind = [], [], None
    for index, (picture, (cells, colours)) in enumerate(zip(pictures, animated)):
        out = os.path.join(options.work, "alone-%d-%04d" % (columns, index))
        alone_cells, alone_colours = judge.run_skribly(options.convert, mode, picture, columns, out)
        rows = sum(1 for row in alone_cells.rows if row)
        kind, alone = scores_of(alone_cells, alone_colours, picture, columns, rows, font, mode)
        _, moving = scores_of(cells, colours, picture, columns, rows, font, mode)
        alone_scores.append(alone)
        animated_scores.append(moving)
    return kind, alone_scores, animated_scores


def report(animation, mode, columns, kind, alone, animated):
    print("\n%s, %s, %d columns, %d frames" % (os.path.basename(animation), judge.display(mode), columns, len(alone)))
    print("  %-12s %10s %10s %12s" % ("score", "alone", "animated", "worst drop"))
    for key, _, better in judge.keys_of(kind):
        if better == 0:
            continue
        a = np.array([s[key] for s in alone])
        m = np.array([s[key] for s in animated])
        drop = (a - m) if better > 0 else (m - a)
        print("  %-12s %10.4f %10.4f %12.4f" % (key, a.mean(), m.mean(), drop.max()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--convert", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--columns", default="80 160")
    parser.add_argument("--group", action="append", default=[], choices=sorted(judge.GROUPS))
    parser.add_argument("--mode", action="append", default=[])
    parser.add_argument("animations", nargs="+")
    options = parser.parse_args()
    groups = options.group or ([] if options.mode else ["colour-blocks", "colour-ascii", "grey-ascii"])
    modes = [m for g in groups for m in judge.GROUPS[g]["modes"]] + options.mode
    os.makedirs(options.work, exist_ok=True)
    font = judge.Font()
    for animation in options.animations:
        pictures = frame_pictures(animation, options.work)
        for mode in dict.fromkeys(modes):
            for columns in map(int, options.columns.split()):
                kind, alone, animated = judge_mode(options, font, animation, pictures, mode, columns)
                report(animation, mode, columns, kind, alone, animated)


if __name__ == "__main__":
    main()
