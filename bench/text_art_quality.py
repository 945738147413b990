"""How faithfully text art reproduces a photo, judged on the text drawn as people see it.

A terminal or a browser draws each character in a cell as wide as the font's advance and as tall
as its line spacing (ascent + descent), the glyph on its baseline; block elements, sextants,
octants and Braille are drawn as exact shapes of the cell, as terminals draw them whatever the
font, with the shapes skribly itself draws them with (--shapes). Every tool's text is drawn that way in the desktop's monospace font (DejaVu Sans Mono at
20 px: cells of 12 x 24 pixels), in its own ink and background colours, or dark ink on white paper
where it has none; skribly-convert is told that font (--font "DejaVu Sans Mono"). The photo is resized to the same pixels;
both are blurred with a Gaussian at two viewing distances (sigma = one cell width, and half a cell
width closer up) and compared on the blurred images taken every round(sigma / 2) pixels:

  grey    tone-fit SSIM  SSIM (7 x 7 window) after the drawing's brightness and contrast are
                         fitted to the photo by a float64 least-squares line: text art cannot be
                         darker than its heaviest glyph and the eye adapts to that, but not beyond
                         the page, so the fit's gain is at most what stretches the set's own range
                         (paper to a cell of its heaviest glyph) over black to white; a pale
                         drawing that leaves its dark glyphs unused is not stretched further
          cell error     root-mean-square error of each cell's mean tone after the same fit
                         (grey levels), and the correlation of cell tones
  colour  colour SSIM    mean SSIM of the red, green and blue planes
          dE2000         mean CIEDE2000 difference at half a cell width

The peer is the best of chafa's variants (plain, --dither diffusion, -w 9) at each score: a
record "best of chafa ..." holds, for each score, the best any of them reached on that photo.

Usage: text_art_quality.py --convert EXE --work DIR [--shapes EXE] [--columns "80 160"] [--photos N]
                           [--group NAME]... [--mode ARGS]... [--peer COMMAND]... [--save DIR]
                           PICTURE...
  --shapes EXE    the build's mosaic-shapes, which prints the shapes the program draws its mosaics
                  with (default: bench/mosaic-shapes of --convert's build)
  --group NAME    one of the groups below: its modes, its chafa variants and its goal
                  (repeatable; default: every group)
  --mode ARGS     a run of skribly-convert with these arguments (e.g. "--match detail"); the
                  word {ascii} stands for the 95 printable ASCII characters
  --peer COMMAND  a run of chafa or jp2a, e.g. "chafa --symbols ascii -c none --invert"; the
                  judge adds the grid and the picture
With --mode or --peer only those run (beside the groups asked for). Prints a table per photo and
width, the means, and whether each goal holds on every photo.
"""

import argparse
import functools
import html
import os
import re
import shlex
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_NAME = "DejaVu Sans Mono"
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FALLBACK_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_PIXELS = 20
PAPER, INK = (255, 255, 255), (0, 0, 0)

ASCII = "".join(chr(c) for c in range(32, 127))
CHAFA_VARIANTS = ["", " --dither diffusion", " -w 9"]


def chafa_variants(base):
    return [base + v for v in CHAFA_VARIANTS]


# Each group: skribly's modes, the chafa variants whose best is the peer, the kind of scores, and
# the modes that must be ahead of that best at both distances on every photo and width.
GROUPS = {
    "grey-ascii": dict(
        kind="grey",
        modes=["", "--chars {ascii} --match shape", "--chars {ascii} --match detail",
               "--chars {ascii} --match detail --dither diffusion"],
        peers=chafa_variants("chafa --symbols ascii -c none --invert"),
        goals=["--chars {ascii} --match detail --dither diffusion"]),
    "grey-braille": dict(
        kind="grey",
        modes=["--symbols braille --match shape", "--symbols braille --match detail --dither diffusion"],
        peers=chafa_variants("chafa --symbols braille -c none --invert"),
        goals=[]),
    "colour-ascii": dict(
        kind="colour",
        modes=["--color --match shape --chars {ascii}"],
        peers=chafa_variants("chafa -c full --symbols ascii"),
        goals=["--color --match shape --chars {ascii}"]),
    "colour-blocks": dict(
        kind="colour",
        modes=["--color --match shape --symbols blocks"],
        peers=chafa_variants("chafa -c full --symbols block+space"),
        goals=["--color --match shape --symbols blocks"]),
    "colour-braille": dict(
        kind="colour",
        modes=["--color --match shape --symbols braille"],
        peers=chafa_variants("chafa -c full --symbols braille"),
        goals=["--color --match shape --symbols braille"]),
}


def best_label(group):
    return "best of chafa " + group

GREY_KEYS = [("tf-SSIM 1", "tone-fit SSIM, sigma 1 cell", 1), ("tf-SSIM 1/2", "sigma 1/2 cell", 1),
             ("cell error", "cell-tone error after the fit", -1), ("cell corr", "correlation of cell tones", 1),
             ("contrast", "the photo's contrast the set's range carries (below 1: paler than it could be)", 0)]
COLOUR_KEYS = [("SSIM 1", "colour SSIM, sigma 1 cell", 1), ("SSIM 1/2", "sigma 1/2 cell", 1),
               ("dE2000", "mean dE2000 at 1/2 cell", -1)]


# ---------------------------------------------------------------------------------------------
# Drawing text

def font_charset(path):
    """The code points a font has, from fontconfig's list of ranges."""
    ranges = subprocess.run(["fc-query", "--format", "%{charset}", path], capture_output=True,
                            text=True, check=True).stdout.split()
    points = set()
    for r in ranges:
        first, _, last = r.partition("-")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


class ProgramMosaics:
    """The mosaics as skribly draws them, from its own tables (bench/mosaic_shapes.cpp): each
    one's coverage of a cell of the font's size, and the characters of its symbol sets. Every
    tool's mosaics are drawn with these shapes, so the judge cannot drift from the program."""

    def __init__(self, exe, w, h):
        try:
            lines = subprocess.run([exe, str(w), str(h)], capture_output=True, text=True,
                                   check=True).stdout.splitlines()
        except (OSError, subprocess.CalledProcessError) as e:
            sys.exit("text_art_quality: the mosaics' shapes could not be read from %s: %s" % (exe, e))
        self.sets, self.shapes = {}, {}
        for line in lines:
            kind, name, *rest = line.split()
            if kind == "set":
                self.sets[name] = "".join(chr(int(code, 16)) for code in rest)
            elif kind == "shape":
                self.shapes[int(name, 16)] = self._coverage(float(rest[0]), rest[1:], w, h)
        if not self.shapes:
            sys.exit("text_art_quality: %s listed no mosaics" % exe)

    @staticmethod
    def _coverage(ink, rects, w, h):
        cov = np.zeros((h, w), dtype=np.float32)
        for rect in rects:
            x, y, rw, rh = map(int, rect.split(","))
            cov[max(0, y):max(0, y + rh), max(0, x):max(0, x + rw)] = ink
        return cov

    def cell(self, code):
        """Coverage 0..1 of a mosaic's cell, or None for a character the font draws."""
        return self.shapes.get(code)


class Font:
    def __init__(self, shapes_exe, path=FONT_FILE, fallback=FALLBACK_FONT_FILE):
        self.font = ImageFont.truetype(path, FONT_PIXELS)
        self.ascent, descent = self.font.getmetrics()
        self.width = round(self.font.getlength("M"))
        self.height = self.ascent + descent
        self.mosaics = ProgramMosaics(shapes_exe, self.width, self.height)
        self.charset = font_charset(path)
        self.fallback = ImageFont.truetype(fallback, FONT_PIXELS)
        self.fallback_charset = font_charset(fallback)
        self.masks = {}
        self.missing = set()

    def mask(self, ch):
        """The ink of one character as coverage 0..1 over its cell."""
        if ch not in self.masks:
            self.masks[ch] = self._draw(ch)
        return self.masks[ch]

    def _draw(self, ch):
        code = ord(ch)
        shape = self.mosaics.cell(code)
        if shape is not None:
            return shape
        font = self.font if code in self.charset else self.fallback if code in self.fallback_charset else None
        image = Image.new("L", (self.width, self.height), 0)
        if font is None:
            self.missing.add(ch)
        elif not ch.isspace():
            ImageDraw.Draw(image).text((0, self.ascent), ch, font=font, fill=255, anchor="ls")
        return np.asarray(image, dtype=np.float32) / 255.0


class Cells:
    """A grid of characters with their ink and background colours (None: the page's own)."""

    def __init__(self):
        self.rows = [[]]
        self.coloured = False

    def add(self, ch, fg, bg):
        if ch == "\n":
            self.rows.append([])
        else:
            self.rows[-1].append((ch, fg, bg))
            self.coloured = self.coloured or fg is not None or bg is not None


# ---------------------------------------------------------------------------------------------
# Reading each tool's output

SGR = re.compile(r"\x1b\[([0-9;]*)m")
OTHER_ESCAPE = re.compile(r"\x1b(?:\[[0-9;?]*[A-Za-z]|\][^\x07]*\x07|.)")


def palette_256(n):
    if n < 16:
        base = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
                (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
                (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
        return base[n]
    if n < 232:
        n -= 16
        level = [0, 95, 135, 175, 215, 255]
        return (level[n // 36], level[n // 6 % 6], level[n % 6])
    v = 8 + 10 * (n - 232)
    return (v, v, v)


def apply_sgr(codes, state):
    """Applies one SGR sequence to state = [fg, bg, inverse]."""
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state[:] = [None, None, False]
        elif c == 7:
            state[2] = True
        elif c == 27:
            state[2] = False
        elif c in (38, 48) and i + 1 < len(codes):
            slot = 0 if c == 38 else 1
            if codes[i + 1] == 2 and i + 4 < len(codes):
                state[slot] = tuple(codes[i + 2:i + 5])
                i += 3
            elif codes[i + 1] == 5 and i + 2 < len(codes):
                state[slot] = palette_256(codes[i + 2])
                i += 1
            i += 1
        elif c in (39, 49):
            state[0 if c == 39 else 1] = None
        elif 30 <= c <= 37 or 90 <= c <= 97:
            state[0] = palette_256(c - 30 if c < 90 else c - 82)
        elif 40 <= c <= 47 or 100 <= c <= 107:
            state[1] = palette_256(c - 40 if c < 100 else c - 92)
        i += 1


def parse_ansi(text):
    """Plain or ansi text; reverse video swaps ink and background, the page's own included."""
    cells = Cells()
    state = [None, None, False]
    pos = 0
    text = text.replace("\r", "")
    while pos < len(text):
        if text[pos] == "\x1b":
            m = SGR.match(text, pos)
            if m:
                apply_sgr([int(p) if p else 0 for p in m.group(1).split(";")], state)
            pos = (m or OTHER_ESCAPE.match(text, pos)).end()
            continue
        fg, bg, inverse = state
        if inverse:
            fg, bg = bg or PAPER, fg or INK
        cells.add(text[pos], fg, bg)
        pos += 1
    return cells


HTML_TOKEN = re.compile(r"<(/?)FONT\b([^>]*)>|<[^>]*>|&#?\w+;|[^<&]", re.S | re.I)
HTML_FG = re.compile(r'\bCOLOR="#([0-9A-Fa-f]{6})"', re.I)
HTML_BG = re.compile(r"background-color:\s*#([0-9A-Fa-f]{6})", re.I)


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def parse_html(page):
    """A page of skribly-convert: the text between <PRE><TT> and </TT></PRE>, coloured by <FONT>
    spans (the page-wide <FONT> that only names the face is the page's own colour)."""
    body = page.split("<PRE><TT>", 1)[1].split("</TT></PRE>", 1)[0]
    body = body.replace("\r\n", "\n").removeprefix("\n")
    body = body[:body.rfind("\n") + 1]  # what follows the last row is the closing line's indent
    cells = Cells()
    stack = [(None, None)]
    for m in HTML_TOKEN.finditer(body):
        token = m.group(0)
        if m.group(1) == "/":
            if len(stack) > 1:
                stack.pop()
        elif m.group(2) is not None:
            fg, bg = HTML_FG.search(m.group(2)), HTML_BG.search(m.group(2))
            stack.append((hex_colour(fg.group(1)) if fg else None, hex_colour(bg.group(1)) if bg else None))
        elif not token.startswith("<"):
            cells.add(html.unescape(token), *stack[-1])
    return cells


def page_colours(page):
    """The ink and paper of an HTML page (its body's BGCOLOR), else dark on white."""
    bg = re.search(r'BGCOLOR\s*="#([0-9A-Fa-f]{6})"', page, re.I)
    return INK, hex_colour(bg.group(1)) if bg else PAPER


def render(cells, columns, rows, font, ink=INK, paper=PAPER):
    """The cells drawn as RGB (float 0..255); cells beyond the text are paper."""
    glyphs, index = {" ": 0}, np.zeros((rows, columns), dtype=np.int32)
    fg = np.empty((rows, columns, 3), dtype=np.float32)
    bg = np.empty((rows, columns, 3), dtype=np.float32)
    fg[:], bg[:] = ink, paper
    for y, row in enumerate(cells.rows[:rows]):
        for x, (ch, f, b) in enumerate(row[:columns]):
            index[y, x] = glyphs.setdefault(ch, len(glyphs))
            if f is not None:
                fg[y, x] = f
            if b is not None:
                bg[y, x] = b
    masks = np.stack([font.mask(ch) for ch in glyphs])
    a = masks[index][..., None]  # rows, columns, cell height, cell width, 1
    drawing = bg[:, :, None, None, :] + a * (fg - bg)[:, :, None, None, :]
    return drawing.transpose(0, 2, 1, 3, 4).reshape(rows * font.height, columns * font.width, 3)


# ---------------------------------------------------------------------------------------------
# Measuring

def grey(rgb):
    return rgb[..., 0] * 0.299 + rgb[..., 1] * 0.587 + rgb[..., 2] * 0.114


@functools.lru_cache(maxsize=16)
def blur_matrix(n, sigma, step):
    """Rows of weights that blur a line of n pixels (edges extended) and keep every step-th."""
    radius = int(np.ceil(3 * sigma))
    taps = np.arange(-radius, radius + 1)
    kernel = np.exp(-taps * taps / (2.0 * sigma * sigma))
    kernel /= kernel.sum()
    centres = np.arange(0, n, step)
    m = np.zeros((len(centres), n))
    for i, c in enumerate(centres):
        np.add.at(m[i], np.clip(c + taps, 0, n - 1), kernel)
    return m


def blur_sample(image, sigma, step):
    """The image blurred with a Gaussian and taken every step pixels (per plane if RGB)."""
    v = blur_matrix(image.shape[0], sigma, step)
    h = blur_matrix(image.shape[1], sigma, step).T
    if image.ndim == 2:
        return v @ image.astype(np.float64) @ h
    return np.stack([v @ image[..., c].astype(np.float64) @ h for c in range(image.shape[2])], -1)


def box7(image):
    """Mean over each full 7 x 7 window."""
    s = np.pad(image, ((1, 0), (1, 0))).cumsum(0).cumsum(1)
    return (s[7:, 7:] - s[:-7, 7:] - s[7:, :-7] + s[:-7, :-7]) / 49.0


def ssim(a, b):
    """Mean SSIM with a 7 x 7 uniform window and sample covariances, over the whole windows."""
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mu_a, mu_b = box7(a), box7(b)
    norm = 49 / 48
    var_a = (box7(a * a) - mu_a * mu_a) * norm
    var_b = (box7(b * b) - mu_b * mu_b) * norm
    cov = (box7(a * b) - mu_a * mu_b) * norm
    s = ((2 * mu_a * mu_b + c1) * (2 * cov + c2)) / ((mu_a ** 2 + mu_b ** 2 + c1) * (var_a + var_b + c2))
    return float(s.mean())


def fit_line(d, p, max_gain=np.inf):
    """a, b of the least-squares fit a * d + b ~ p in float64 (float32 sums over a picture's
    pixels lose the variance), the gain held within max_gain and the offset fitted to it."""
    d, p = d.ravel().astype(np.float64), p.ravel().astype(np.float64)
    dm, pm = d.mean(), p.mean()
    variance = ((d - dm) ** 2).mean()
    a = ((d - dm) * (p - pm)).mean() / variance if variance > 0 else 0.0
    a = float(np.clip(a, -max_gain, max_gain))
    return a, pm - a * dm


def tone_fit(drawing, picture, max_gain):
    a, b = fit_line(drawing, picture, max_gain)
    return np.clip(a * drawing + b, 0, 255)


def cell_means(image, rows, columns):
    h, w = image.shape[0] // rows, image.shape[1] // columns
    return image.reshape(rows, h, columns, w).mean(axis=(1, 3))


def srgb_to_lab(rgb):
    c = np.clip(rgb, 0, 255) / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = c @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), (24389 / 27 * xyz + 16) / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def delta_e2000(lab1, lab2):
    L1, a1, b1 = lab1[..., 0], lab1[..., 1], lab1[..., 2]
    L2, a2, b2 = lab2[..., 0], lab2[..., 1], lab2[..., 2]
    C1, C2 = np.hypot(a1, b1), np.hypot(a2, b2)
    Cm = (C1 + C2) / 2
    G = 0.5 * (1 - np.sqrt(Cm ** 7 / (Cm ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dLp = L2 - L1
    dCp = C2p - C1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(C1p * C2p == 0, 0, dh)
    dHp = 2 * np.sqrt(C1p * C2p) * np.sin(np.radians(dh) / 2)
    Lpm = (L1 + L2) / 2
    Cpm = (C1p + C2p) / 2
    hsum = h1p + h2p
    hpm = np.where(np.abs(h1p - h2p) > 180, np.where(hsum < 360, hsum + 360, hsum - 360), hsum) / 2
    hpm = np.where(C1p * C2p == 0, hsum, hpm)
    T = (1 - 0.17 * np.cos(np.radians(hpm - 30)) + 0.24 * np.cos(np.radians(2 * hpm))
         + 0.32 * np.cos(np.radians(3 * hpm + 6)) - 0.20 * np.cos(np.radians(4 * hpm - 63)))
    dtheta = 30 * np.exp(-(((hpm - 275) / 25) ** 2))
    Rc = 2 * np.sqrt(Cpm ** 7 / (Cpm ** 7 + 25.0 ** 7))
    Sl = 1 + 0.015 * (Lpm - 50) ** 2 / np.sqrt(20 + (Lpm - 50) ** 2)
    Sc = 1 + 0.045 * Cpm
    Sh = 1 + 0.015 * Cpm * T
    Rt = -np.sin(np.radians(2 * dtheta)) * Rc
    return np.sqrt((dLp / Sl) ** 2 + (dCp / Sc) ** 2 + (dHp / Sh) ** 2 + Rt * (dCp / Sc) * (dHp / Sh))


def distances(font):
    """(sigma, step) for a viewer one cell width away and half of it."""
    return [(s, max(1, round(s / 2))) for s in (font.width, font.width / 2)]


def max_gain(ink, paper, heaviest):
    """The gain that stretches paper .. a cell of the set's heaviest glyph over black .. white."""
    span = abs(float(grey(np.array(paper, dtype=np.float64)) - grey(np.array(ink, dtype=np.float64))))
    return 255.0 / (span * heaviest) if span * heaviest > 0 else np.inf


def measure_grey(drawing, picture, rows, columns, font, gain_limit):
    d, p = grey(drawing.astype(np.float64)), grey(picture.astype(np.float64))
    result = {}
    for key, (sigma, step) in zip(("tf-SSIM 1", "tf-SSIM 1/2"), distances(font)):
        bd, bp = blur_sample(d, sigma, step), blur_sample(p, sigma, step)
        result[key] = ssim(tone_fit(bd, bp, gain_limit), bp)
    cd, cp = cell_means(d, rows, columns), cell_means(p, rows, columns)
    free, _ = fit_line(cd, cp)
    result["contrast"] = gain_limit / abs(free) if free else 0.0
    a, b = fit_line(cd, cp, gain_limit)
    result["cell error"] = float(np.sqrt(((a * cd + b - cp) ** 2).mean()))
    result["cell corr"] = float(np.corrcoef(cd.ravel(), cp.ravel())[0, 1]) if cd.std() > 0 else 0.0
    return result


def measure_colour(drawing, picture, font):
    result = {}
    for key, (sigma, step) in zip(("SSIM 1", "SSIM 1/2"), distances(font)):
        bd, bp = blur_sample(drawing, sigma, step), blur_sample(picture, sigma, step)
        result[key] = float(np.mean([ssim(bd[..., c], bp[..., c]) for c in range(3)]))
        if key == "SSIM 1/2":
            result["dE2000"] = float(delta_e2000(srgb_to_lab(bd), srgb_to_lab(bp)).mean())
    return result


@functools.lru_cache(maxsize=2)
def load_picture(path, columns, rows, font):
    """The picture at the drawing's size, laid on white where it is transparent."""
    picture = Image.open(path)
    if picture.mode != "RGB":
        white = Image.new("RGBA", picture.size, PAPER + (255,))
        picture = Image.alpha_composite(white, picture.convert("RGBA")).convert("RGB")
    size = (columns * font.width, rows * font.height)
    photo = np.asarray(picture.resize(size, Image.LANCZOS), dtype=np.float32)
    photo.setflags(write=False)  # shared by every mode judged on this grid
    return photo


# ---------------------------------------------------------------------------------------------
# Running the tools

class Unavailable(Exception):
    pass


def run(command, env=None):
    done = subprocess.run(command, capture_output=True, env=env)
    if done.returncode != 0:
        message = done.stderr.decode(errors="replace").strip().splitlines()
        raise Unavailable(message[0] if message else "exit status %d" % done.returncode)
    return done.stdout


def mode_args(mode):
    return [ASCII if a == "{ascii}" else a for a in shlex.split(mode)]


def run_skribly(exe, mode, picture, columns, out):
    """skribly-convert's result as cells and page colours; an HTML page unless the mode asks for
    another format, measured in the font the text is drawn in unless the mode names one."""
    args = mode_args(mode)
    fmt = args[args.index("--format") + 1] if "--format" in args[:-1] else "html"
    if "--font" not in args:
        args += ["--font", FONT_NAME]
    path = out + {"html": ".htm", "ansi": ".ans"}.get(fmt, ".txt")
    env = dict(os.environ, COLORTERM="truecolor")
    run([exe] + args + ["--columns", str(columns), "--format", fmt, "-o", path, picture], env)
    content = open(path, encoding="utf-8", errors="replace").read().lstrip("\ufeff")
    if fmt == "html":
        return parse_html(content), page_colours(content)
    return parse_ansi(content), (INK, PAPER)


def run_peer(command, picture, columns, rows):
    args = shlex.split(command)
    if args[0] == "chafa":
        args += ["-f", "symbols", "--stretch", "--size", "%dx%d" % (columns, rows), picture]
    elif args[0] == "jp2a":
        args += ["--width=%d" % columns, "--height=%d" % rows, picture]
    else:
        args += [picture]
    return parse_ansi(run(args).decode("utf-8", errors="replace")), (INK, PAPER)


# chafa's names for its symbol classes; skribly's own sets (--symbols) come from the program.
CHAFA_SETS = {
    "ascii": ASCII,
    "braille": "".join(chr(c) for c in range(0x2800, 0x2900)),
    "block": " " + "".join(chr(c) for c in range(0x2580, 0x25A0)),
}


def character_set(label, cells, font):
    """The characters a mode chooses from: its --chars or --symbols, else (a default set) those it
    used and the printable ASCII characters."""
    args = mode_args(label)
    if "--chars" in args[:-1]:
        return args[args.index("--chars") + 1]
    if "--symbols" in args[:-1]:
        sets = CHAFA_SETS if args[0] == "chafa" else font.mosaics.sets
        words = re.split(r"[+,]", args[args.index("--symbols") + 1])
        chosen = "".join(sets.get(w, "") for w in words)
        if chosen:
            return chosen
    return ASCII + "".join(ch for row in cells.rows for ch, _, _ in row)


def heaviest_ink(font, chars):
    return max(float(font.mask(ch).mean()) for ch in set(chars) | {" "})


def measure_photo(options, font, picture, columns, modes, unavailable):
    """One record per mode that runs; the grid is that of skribly-convert's classic result."""
    name = os.path.splitext(os.path.basename(picture))[0]
    out = os.path.join(options.work, "%s-%d" % (name, columns))
    classic, _ = run_skribly(options.convert, "", picture, columns, out + "-grid")
    rows = sum(1 for row in classic.rows if row)
    records = []
    for label, is_peer in modes:
        if label in unavailable:
            continue
        try:
            if is_peer:
                cells, (ink, paper) = run_peer(label, picture, columns, rows)
            else:
                tag = re.sub(r"[^A-Za-z0-9]+", "_", label).strip("_") or "classic"
                cells, (ink, paper) = run_skribly(options.convert, label, picture, columns, out + "-" + tag)
        except Unavailable as e:
            unavailable[label] = str(e)
            print("bench-quality: %s: not measured: %s" % (display(label), e), file=sys.stderr)
            continue
        drawing = render(cells, columns, rows, font, ink, paper)
        photo = load_picture(picture, columns, rows, font)
        kind = "colour" if cells.coloured else "grey"
        if kind == "grey":
            limit = max_gain(ink, paper, heaviest_ink(font, character_set(label, cells, font)))
            scores = measure_grey(drawing, photo, rows, columns, font, limit)
        else:
            scores = measure_colour(drawing, photo, font)
        if options.save:
            tag = re.sub(r"[^A-Za-z0-9]+", "_", display(label)).strip("_")
            both = np.concatenate([photo, drawing], 1).astype(np.uint8)
            Image.fromarray(both).save(os.path.join(options.save, "%s-%d-%s.png" % (name, columns, tag)))
        records.append(dict(photo=name, columns=columns, rows=rows, label=label, kind=kind, **scores))
    return records


def add_best_of_peers(records, groups):
    """For each group and photo, a record of the best score any of its chafa variants reached."""
    best = []
    for group in groups:
        peers = set(GROUPS[group]["peers"])
        kind = GROUPS[group]["kind"]
        by_photo = {}
        for r in records:
            if r["label"] in peers and r["kind"] == kind:
                by_photo.setdefault((r["photo"], r["columns"], r["rows"]), []).append(r)
        for (photo, columns, rows), rs in by_photo.items():
            scores = {}
            for key, _, better in keys_of(kind):
                values = [r[key] for r in rs]
                scores[key] = max(values) if better > 0 else min(values) if better < 0 else np.mean(values)
            best.append(dict(photo=photo, columns=columns, rows=rows, label=best_label(group), kind=kind, **scores))
    return best


# ---------------------------------------------------------------------------------------------
# Reporting

def display(label):
    return label if label.startswith(("chafa", "jp2a", "best of")) else ("skribly " + label).strip()


def keys_of(kind):
    return GREY_KEYS if kind == "grey" else COLOUR_KEYS


def print_table(title, records, kind):
    keys = keys_of(kind)
    width = max(len(display(r["label"])) for r in records)
    print("\n" + title)
    print("| %-*s | %s |" % (width, "mode", " | ".join("%11s" % k for k, _, _ in keys)))
    print("|%s|%s|" % ("-" * (width + 2), "|".join("-" * 13 for _ in keys)))
    for r in records:
        print("| %-*s | %s |" % (width, display(r["label"]), " | ".join("%11.3f" % r[k] for k, _, _ in keys)))


def print_report(records, labels, goals, per_photo=True):
    groups = {}
    for r in records:
        groups.setdefault((r["photo"], r["columns"], r["rows"], r["kind"]), []).append(r)
    if per_photo:
        for (photo, columns, rows, kind), rs in groups.items():
            print_table("%s, %d x %d, %s" % (photo, columns, rows, kind), rs, kind)
    for kind in ("grey", "colour"):
        means = []
        for label in labels:
            rs = [r for r in records if r["label"] == label and r["kind"] == kind]
            if rs:
                means.append(dict(label=label, **{k: np.mean([r[k] for r in rs]) for k, _, _ in keys_of(kind)}))
        if means:
            print_table("Mean over every photo and width, %s (%s)" % (
                kind, "; ".join("%s: %s" % (k, d) for k, d, _ in keys_of(kind))), means, kind)
    print_goals(records, goals)


GOAL_KEYS = {"tf-SSIM 1", "tf-SSIM 1/2", "cell error", "SSIM 1", "SSIM 1/2", "dE2000"}


def ahead(key, ours, theirs):
    """Whether ours meets the goal on this score: higher SSIM, lower cell error, dE2000 no worse."""
    if key not in GOAL_KEYS:
        return True
    if key == "dE2000":
        return ours <= theirs
    return ours < theirs if key == "cell error" else ours > theirs


def behind_by(key, ours, theirs):
    """Ours against theirs on a score where ours is behind: lower where higher is better, higher
    where lower is (the cell error and dE2000), with the digits that tell them apart."""
    digits = 2 if key == "cell error" else 3
    while digits < 6 and "%.*f" % (digits, ours) == "%.*f" % (digits, theirs):
        digits += 1
    sign = {"cell error": ">=", "dE2000": ">"}.get(key, "<=")
    return "%.*f %s %.*f" % (digits, ours, sign, digits, theirs)


def print_goals(records, goals):
    print("\nGoals (each must hold on every photo and width measured):")
    widths = sorted({r["columns"] for r in records})
    for ours, theirs, kind in goals:
        pairs = {}
        for r in records:
            if r["label"] in (ours, theirs) and r["kind"] == kind:
                pairs.setdefault((r["photo"], r["columns"]), {})[r["label"]] = r
        pairs = {k: v for k, v in pairs.items() if len(v) == 2}
        if not pairs:
            print("- %s ahead of %s: not measured" % (display(ours), theirs))
            continue
        misses = []
        for (photo, columns), pair in sorted(pairs.items()):
            lost = ["%s %s" % (k, behind_by(k, pair[ours][k], pair[theirs][k]))
                    for k, _, _ in keys_of(kind) if not ahead(k, pair[ours][k], pair[theirs][k])]
            if lost:
                misses.append("%s at %d: %s" % (photo, columns, ", ".join(lost)))
        verdict = "HOLDS" if not misses else "FAILS on %d of %d" % (len(misses), len(pairs))
        print("- %s ahead of %s (%d photos x %s columns): %s" % (
            display(ours), theirs, len({p for p, _ in pairs}), "/".join(map(str, widths)), verdict))
        for miss in misses:
            print("    behind: " + miss)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--convert", required=True)
    parser.add_argument("--shapes", help="mosaic-shapes of the same build (default: beside --convert's build)")
    parser.add_argument("--work", required=True)
    parser.add_argument("--columns", default="80 160")
    parser.add_argument("--photos", type=int, default=0, help="only the first N photos")
    parser.add_argument("--group", action="append", default=[], choices=sorted(GROUPS))
    parser.add_argument("--mode", action="append", default=[])
    parser.add_argument("--peer", action="append", default=[])
    parser.add_argument("--means-only", action="store_true", help="no table per photo")
    parser.add_argument("--save")
    parser.add_argument("pictures", nargs="+")
    options = parser.parse_args()
    groups = options.group or ([] if options.mode or options.peer else sorted(GROUPS))
    modes, goals = [], []
    for group in groups:
        g = GROUPS[group]
        modes += [(m, False) for m in g["modes"]] + [(p, True) for p in g["peers"]]
        goals += [(m, best_label(group), g["kind"]) for m in g["goals"]]
    modes += [(m, False) for m in options.mode] + [(p, True) for p in options.peer]
    modes = list(dict.fromkeys(modes))
    os.makedirs(options.work, exist_ok=True)
    if options.save:
        os.makedirs(options.save, exist_ok=True)
    pictures = options.pictures[:options.photos] if options.photos else options.pictures
    shapes = options.shapes or os.path.join(os.path.dirname(os.path.abspath(options.convert)), "..", "..",
                                            "bench", "mosaic-shapes")
    font = Font(shapes)
    print("Drawn in %s at %d px: cells of %d x %d pixels, the glyph on its baseline; mosaics as "
          "shapes; blurred at sigma = 1 and 1/2 cell width." % (FONT_NAME, FONT_PIXELS, font.width, font.height))
    records, unavailable = [], {}
    for picture in pictures:
        for columns in map(int, options.columns.split()):
            records += measure_photo(options, font, picture, columns, modes, unavailable)
    records += add_best_of_peers(records, groups)
    labels = [m for m, _ in modes] + [best_label(g) for g in groups]
    print_report(records, labels, goals, not options.means_only)
    if font.missing:
        print("\nNo installed font has: " + " ".join("U+%04X" % ord(c) for c in sorted(font.missing)))


if __name__ == "__main__":
    main()
