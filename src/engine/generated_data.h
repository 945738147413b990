#pragma once

#include "cell_picture.h"
#include "font_desc.h"
#include "rich_output.h"
#include "text_grid.h"

#include <QString>

struct TCharRec;

// The result of a conversion run, kept twice: as rows of cells for the HTML and text writers,
// and mirrored character by character into the text window's rich-text control.
class TGeneratedData {
public:
    TGeneratedData();

    void SetOutput(TRichOutput *output);
    void Clear();
    void AddCell(const TCharRec &glyph, TCellStyle style, TColor color);
    // A cell on a background of its own colour.
    void AddCell(const TCharRec &glyph, TCellStyle style, TColor color, TColor background);
    void NewRow();
    // Holds these cells, as a run that chose them would have left them, the output written
    // alike: a frame of an animation kept apart shown again.
    void ShowCells(const TRows &rows, const TBackgroundRows &backgrounds);

    void SaveAsHtml(const QString &title, TColor bgColor, const QString &background, const QString &fileName) const;
    void SaveAsText(const QString &fileName) const;
    void SaveAsRichText(const QString &fileName) const;
    // The text as a picture drawn in the font on the page's colour, as the text window shows it.
    void SaveAsPicture(TPictureFormat format, TColor page, const TFontDesc &font, const QString &fileName) const;
    // The drawing of the PNG picture, for a caller that encodes and writes it elsewhere.
    QImage PictureImage(TColor page, const TFontDesc &font) const;

    TRichOutput *Output = nullptr;
    TRows Rows;
    // Empty unless cells were added with a background.
    TBackgroundRows Backgrounds;
    TFontDesc HtmlFont;
};
