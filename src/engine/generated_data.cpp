/*
 * Collects a run's cells in rows and passes each one on to the rich-text output when one is set.
 * AddCell appends to the last row and NewRow opens the next. ShowCells replays stored cells
 * through these same calls, then takes over the stored rows themselves.
 */
#include "generated_data.h"

#include "char_rec.h"

TGeneratedData::TGeneratedData()
    : Rows(1)
{
    HtmlFont.Name = QStringLiteral("Courier New");
}

void TGeneratedData::SetOutput(TRichOutput *output)
{
    Output = output;
}

void TGeneratedData::Clear()
{
    // One empty row is put back, as AddCell appends to Rows.back().
    Rows.clear();
    Rows.emplace_back();
    Backgrounds.clear();
    if (Output)
        Output->Empty();
}

void TGeneratedData::AddCell(const TCharRec &glyph, TCellStyle style, TColor color)
{
    TCell cell;
    cell.Ch = glyph.Ch;
    cell.Style = style;
    cell.Red = quint8(RedOf(color));
    cell.Green = quint8(GreenOf(color));
    cell.Blue = quint8(BlueOf(color));
    Rows.back().push_back(cell);
    if (!Output)
        return;
    Output->SetSelectionStyle(style);
    Output->SetSelectionColor(color);
    Output->ReplaceSelection(glyph.Ch);
}

void TGeneratedData::AddCell(const TCharRec &glyph, TCellStyle style, TColor color, TColor background)
{
    // Earlier rows without backgrounds get empty entries: a first background in the third row
    // leaves two before it.
    Backgrounds.resize(Rows.size());
    Backgrounds.back().push_back(background & 0xFFFFFF);
    // Set before the other AddCell, which is what writes the character.
    if (Output)
        Output->SetSelectionBackground(background & 0xFFFFFF);
    AddCell(glyph, style, color);
}

void TGeneratedData::NewRow()
{
    if (Output)
        Output->AddLine();
    Rows.emplace_back();
}

void TGeneratedData::ShowCells(const TRows &rows, const TBackgroundRows &backgrounds)
{
    Clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            NewRow();
        const TBackgroundRow *rowBackgrounds = r < backgrounds.size() ? &backgrounds[r] : nullptr;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const TCell &cell = rows[r][c];
            TCharRec glyph;
            glyph.Ch = cell.Ch;
            // Cells past the end of their background row are added without a background.
            if (rowBackgrounds && c < rowBackgrounds->size())
                AddCell(glyph, cell.Style, cell.Color(), (*rowBackgrounds)[c]);
            else
                AddCell(glyph, cell.Style, cell.Color());
        }
    }
    // The cells as they were chosen, to the byte, for the writers.
    Rows = rows;
    Backgrounds = backgrounds;
}
