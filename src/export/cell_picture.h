#pragma once

#include "font_desc.h"
#include "svg_writer.h"

#include <QByteArray>
#include <QImage>

class QFontMetricsF;

enum class TPictureFormat { Png, Svg };

// The cell of a font as the text window lays it out: the advance of its widest letter, the line
// spacing rounded up to whole pixels, and the ascent as far below the cell's top.
TCellLayout CellLayoutOf(const QFontMetricsF &metrics);

// The rows drawn as the text window shows them at 100%, in the font, its colours and the cells'
// backgrounds on the page's colour: a PNG picture, or an SVG one whose characters stay text.
// Needs a running QGuiApplication. Throws TError when the PNG picture would be too large.
QByteArray CellPicture(TPictureFormat format, const TRows &rows, const TBackgroundRows &backgrounds, TColor page,
                       const TFontDesc &font);

// The PNG picture in its two halves: the drawing, which needs the fonts of the running
// QGuiApplication's thread, and the encoding, which any thread may do.
QImage CellImage(const TRows &rows, const TBackgroundRows &backgrounds, TColor page, const TFontDesc &font);
QByteArray PngBytes(const QImage &image);
