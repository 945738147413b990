"""How faithfully text art reproduces a picture, measured the way a viewer sees it.

Each result is drawn in one monospaced font (dark ink on white, or its own colours), the drawing
and the picture are both blurred by one cell width, as a viewer at a distance sees them, and then
compared:

  SSIM          structural similarity of the two grey images, sampled at two pixels per cell
                width after the blur (Gaussian window, sigma 1.5 pixels)
  tone-fit SSIM SSIM after the drawing's brightness and contrast are fitted to the picture by least
                squares: text art cannot be darker than its heaviest glyph, and a reader's eye
                adapts to that, so this compares what the text shows rather than its ink budget
  correlation   Pearson correlation of the two grey images
  dE2000        mean CIEDE2000 colour difference of the colour drawing against the picture

Usage: text_art_quality.py FONT_FILE WORK_DIR JOB...
where each JOB is a JSON object {"picture", "label", "columns", "rows", "mode", "kind", "file"}:
kind "text" is plain text, "ansi" text with terminal colour codes, "html" a page of
skribly-convert. Prints one table row per job.
"""

import html
import json
import re
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# The drawing's cell: the advance of the font at this size, and a height in the proportion of
# skribly-convert's default tile (9 x 14 pixels), so every tool is drawn on the same grid.
FONT_PIXELS = 20
TILE_ASPECT = 14 / 9


class Font:
    def __init__(self, path):
        self.font = ImageFont.truetype(path, FONT_PIXELS)
        self.width = round(self.font.getlength("M"))
        self.height = round(self.width * TILE_ASPECT)
        self.masks = {}

    # The ink of one character as coverage 0..1 over its cell, drawn from the cell's top-left.
    def mask(self, ch):
        if ch not in self.masks:
            image = Image.new("L", (self.width, self.height), 0)
            ImageDraw.Draw(image).text((0, 0), ch, font=self.font, fill=255)
            self.masks[ch] = np.asarray(image, dtype=np.float32) / 255.0
        return self.masks[ch]


# A cell: character, ink colour (r, g, b) or None for black, background or None for the page.
def parse_text(text):
    return [[(ch, None, None) for ch in line] for line in text.replace("\r", "").split("\n")]


SGR = re.compile(r"\x1b\[([0-9;]*)([A-Za-z])")


def parse_ansi(text):
    rows, row = [], []
    fg = bg = None
    inverse = False
    pos = 0
    text = text.replace("\r", "")
    while pos < len(text):
        m = SGR.match(text, pos)
        if m:
            if m.group(2) == "m":
                fg, bg, inverse = apply_sgr(m.group(1), fg, bg, inverse)
            pos = m.end()
            continue
        if text[pos] == "\x1b":  # another escape sequence (cursor on/off): skip it whole
            m = re.compile(r"\x1b[\[\]?]*[0-9;?]*[A-Za-z]").match(text, pos)
            pos = m.end() if m else pos + 1
            continue
        ch = text[pos]
        pos += 1
        if ch == "\n":
            rows.append(row)
            row = []
        else:
            row.append((ch, bg, fg) if inverse else (ch, fg, bg))
    if row:
        rows.append(row)
    return rows


def apply_sgr(params, fg, bg, inverse):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg = bg = None
            inverse = False
        elif c == 7:
            inverse = True
        elif c == 27:
            inverse = False
        elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            colour = tuple(codes[i + 2:i + 5])
            if c == 38:
                fg = colour
            else:
                bg = colour
            i += 4
        elif c == 39:
            fg = None
        elif c == 49:
            bg = None
        i += 1
    return fg, bg, inverse


TAG = re.compile(r'<(/?)FONT(?: COLOR="#([0-9A-F]{6})")?(?: STYLE="background-color:#([0-9A-F]{6})")?[^>]*>|<[^>]*>|&[a-z]+;|[^<&]',
                 re.S)


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def parse_html(page):
    body = page.split("<PRE><TT>", 1)[1].split("</TT></PRE>", 1)[0]
    body = body.replace("\r\n", "\n").lstrip("\n")
    rows, row = [], []
    fg, bg = None, None
    for m in TAG.finditer(body):
        token = m.group(0)
        if token.startswith("<FONT"):
            fg = hex_colour(m.group(2)) if m.group(2) else None
            bg = hex_colour(m.group(3)) if m.group(3) else None
        elif token.startswith("<"):
            continue
        else:
            ch = html.unescape(token)
            if ch == "\n":
                rows.append(row)
                row = []
            else:
                row.append((ch, fg, bg))
    if row:
        rows.append(row)
    return rows


def render(cells, columns, rows, font, colour):
    """The cells drawn on white, as grey (float, 0..255) or as RGB."""
    h, w = rows * font.height, columns * font.width
    page = np.full((h, w, 3), 255.0, dtype=np.float32)
    black = (0, 0, 0)
    for y, row in enumerate(cells[:rows]):
        for x, (ch, fg, bg) in enumerate(row[:columns]):
            top, left = y * font.height, x * font.width
            cell = page[top:top + font.height, left:left + font.width]
            if colour and bg is not None:
                cell[:] = bg
            if ch != " ":
                ink = np.asarray(fg if (colour and fg is not None) else black, dtype=np.float32)
                a = font.mask(ch)[:, :, None]
                cell[:] = cell * (1 - a) + ink * a
    return page


def grey(rgb):
    return rgb[..., 0] * 0.299 + rgb[..., 1] * 0.587 + rgb[..., 2] * 0.114


def gaussian_kernel(sigma):
    radius = max(1, int(round(3 * sigma)))
    x = np.arange(-radius, radius + 1, dtype=np.float64)
    k = np.exp(-x * x / (2 * sigma * sigma))
    return k / k.sum()


def blur(image, sigma):
    """Separable Gaussian blur of a 2-D image, edges extended."""
    k = gaussian_kernel(sigma)
    r = len(k) // 2
    padded = np.pad(image, ((0, 0), (r, r)), mode="edge")
    out = sum(k[i] * padded[:, i:i + image.shape[1]] for i in range(len(k)))
    padded = np.pad(out, ((r, r), (0, 0)), mode="edge")
    return sum(k[i] * padded[i:i + image.shape[0], :] for i in range(len(k)))


def sampled(image, block):
    """The blurred image at two pixels per cell width: what is left after the blur needs no more,
    and SSIM's window then spans a few cells, the scale at which text art shows a picture."""
    h, w = image.shape[0] // block * block, image.shape[1] // block * block
    image = image[:h, :w]
    return image.reshape(h // block, block, w // block, block, *image.shape[2:]).mean(axis=(1, 3))


def blur_rgb(image, sigma):
    return np.stack([blur(image[..., c], sigma) for c in range(3)], axis=-1)


def ssim(a, b):
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mu_a, mu_b = blur(a, 1.5), blur(b, 1.5)
    var_a = blur(a * a, 1.5) - mu_a * mu_a
    var_b = blur(b * b, 1.5) - mu_b * mu_b
    cov = blur(a * b, 1.5) - mu_a * mu_b
    s = ((2 * mu_a * mu_b + c1) * (2 * cov + c2)) / ((mu_a ** 2 + mu_b ** 2 + c1) * (var_a + var_b + c2))
    return float(s.mean())


def tone_fit(drawing, picture):
    """The drawing's brightness and contrast fitted to the picture by least squares."""
    d, p = drawing.ravel().astype(np.float64), picture.ravel().astype(np.float64)
    variance = d.var()
    a = ((d - d.mean()) * (p - p.mean())).mean() / variance if variance > 0 else 0.0
    return np.clip(a * (drawing - d.mean()) + p.mean(), 0, 255)


def srgb_to_lab(rgb):
    c = rgb / 255.0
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


def load_picture(path, columns, rows, font):
    """The picture at the drawing's size, laid on white where it is transparent."""
    picture = Image.open(path)
    if picture.mode != "RGB":
        white = Image.new("RGBA", picture.size, (255, 255, 255, 255))
        picture = Image.alpha_composite(white, picture.convert("RGBA")).convert("RGB")
    size = (columns * font.width, rows * font.height)
    return np.asarray(picture.resize(size, Image.LANCZOS), dtype=np.float32)


def measure(job, font):
    with open(job["file"], encoding="utf-8", errors="replace") as f:
        content = f.read().lstrip("\ufeff")
    parse = {"text": parse_text, "ansi": parse_ansi, "html": parse_html}[job["kind"]]
    cells = parse(content)
    columns, rows = job["columns"], job["rows"]
    colour = job["mode"] == "colour"
    drawing = render(cells, columns, rows, font, colour)
    picture = load_picture(job["picture"], columns, rows, font)
    sigma = font.width / 2  # a Gaussian whose width at half height is about one cell
    block = font.width // 2
    if colour:
        d, p = sampled(blur_rgb(drawing, sigma), block), sampled(blur_rgb(picture, sigma), block)
        result = {"dE2000": float(delta_e2000(srgb_to_lab(d), srgb_to_lab(p)).mean())}
        if job.get("save"):
            Image.fromarray(np.concatenate([picture, drawing], 1).astype(np.uint8)).save(job["save"])
        return result
    d, p = sampled(blur(grey(drawing), sigma), block), sampled(blur(grey(picture), sigma), block)
    if job.get("save"):
        Image.fromarray(np.concatenate([grey(picture), grey(drawing)], 1).astype(np.uint8)).save(job["save"])
    return {"SSIM": ssim(d, p), "tone-fit SSIM": ssim(tone_fit(d, p), p),
            "correlation": float(np.corrcoef(d.ravel(), p.ravel())[0, 1])}


def main():
    font = Font(sys.argv[1])
    for arg in sys.argv[2:]:
        job = json.loads(arg)
        print(json.dumps(dict(job, **measure(job, font))), flush=True)


if __name__ == "__main__":
    main()
