#pragma once

#include "char_rec.h"
#include "font_desc.h"
#include "generated_data.h"
#include "picture_source.h"
#include "progress_view.h"
#include "render_options.h"
#include "tone_map.h"

#include <QImage>
#include <QRect>
#include <array>
#include <memory>
#include <vector>

class TBandSums;
class TRunProgress;
class TGlyphMatcher;
class TCellChoice;
class TCellPalette;
class TFrameMemory;
class TPixelCurve;
class TShapeMatcher;
class TToneLevels;
struct TGlyphTable;


// The off-screen image glyphs are drawn on. Its deleter comes with the image, so that an engine
// that never draws a glyph holds no reference to the drawing library.
using TGlyphImage = std::unique_ptr<QImage, void (*)(QImage *)>;

// The glyph table of a character set in one font, and the conversion run that picks a glyph
// and a colour for every tile of the picture.
// What draws glyphs or takes a QImage (the constructor without a table, the measuring, and the
// operations on an image) is kept in char_list_glyphs.cpp: a converter that recalls its tables
// uses the rest without loading the drawing library.
class TCharList {
public:
    TCharList();
    // An engine with a table measured before, as SetFont and AddCharSet would make it: it draws
    // no glyph and needs no font system.
    TCharList(const TFontDesc &font, const TGlyphTable &table);
    ~TCharList();
    TCharList(const TCharList &) = delete;
    TCharList &operator=(const TCharList &) = delete;

    // Glyph table
    void SetFont(const TFontDesc &font);
    void UpdateCellSize();
    void AddChar(char32_t ch, TCellStyle style);
    // Every character of a character set in string order, repeats included, in the regular style.
    void AddCharSet(const QString &chars);
    PCharRec GetChar(int index) const;
    int Count() const { return int(Chars.size()); }
    void ClearChars();
    void RemeasureAll();
    void MeasureChar(PCharRec rec);
    // The measured glyphs, cell and bounds, and a table measured before put in place of measuring
    // again: it makes the list as SetFont and AddCharSet would, without drawing a glyph.
    TGlyphTable MeasuredTable() const;
    void UseTable(const TFontDesc &font, const TGlyphTable &table);
    // Rectangles are left, top, right, bottom with right and bottom inclusive; pixels outside
    // the image read as white.
    static quint8 AverageWeight(const QImage &image, const QRect &rect);
    static QPoint WeightCentre(const QImage &image, const QRect &rect);
    void ResetMatches();

    void SetPicture(TPictureSource *picture);
    void SetOutput(TRichOutput *output);
    void SaveAsText(const QString &fileName) const;
    void SaveAsRichText(const QString &fileName) const;
    void SaveAsHtml(const QString &title, TColor bgColor, const QString &background, const QString &fileName) const;
    void SaveAsPicture(TPictureFormat format, TColor page, const TFontDesc &font, const QString &fileName) const;

    // Conversion run
    void Convert();
    int FindBestChar(const QImage &image, const QRect &tile);
    quint8 MatchScore(int index, int tileWeight) const;
    static TColor AverageColor(const QImage &image, const QRect &tile);
    void ShowProgress(int percent);
    void Cancel();

    std::vector<std::unique_ptr<TCharRec>> Chars;
    TFontDesc Font;
    qint32 CellHeight = 0;
    qint32 CellWidth = 0;
    // Made with the engine unless it starts from a measured table.
    TGlyphImage GlyphImage;
    qint32 MaxWeight = 0;
    qint32 MinWeight = 0;
    TPictureSource *Picture = nullptr;
    TGeneratedData Data;
    bool Cancelled = true;
    TProgressBarView *ProgressBar = nullptr;
    TProgressLabelView *ProgressLabel = nullptr;
    bool UseColor = false;
    // Matching, dithering and cell colours of the next run; the defaults are the classic run.
    TRenderOptions Rendering;
    // Not owned; none: the glyph's ink follows the tile's darkness.
    const TToneMap *Tone = nullptr;
    // Not owned; none: the run reads the picture's pixels as they are.
    const TPixelCurve *Curve = nullptr;
    // Not owned; none: a shaped run's colours are any, as a 24-bit output shows them.
    const TCellPalette *Palette = nullptr;
    // The threads a run may take where its cells are worth choosing on several: shaped cells,
    // detail matching, diffusion.
    int Threads = 1;
    // Not owned; none: each run chooses every cell afresh. Given, a run of an animation's frame
    // keeps the cells of the last frame where the picture barely changed.
    TFrameMemory *FrameMemory = nullptr;

private:
    // The font engine draws no font taller than this many pixels (it puts a stand-in font in its
    // place), and cells within it keep every tile coordinate and count far inside 32 bits.
    static constexpr int kMaxCellPixels = 65535;
    using TChoiceTable = std::array<int, 256>;
    // What a choice table is built from: the glyphs, as counted by TableChanges and by their
    // number, and the bounds.
    struct TTableState {
        quint64 Changes;
        size_t Count;
        qint32 MinWeight;
        qint32 MaxWeight;
        bool operator==(const TTableState &) const = default;
    };

    QImage &DrawingImage();
    QFont DrawnFont() const;
    QFont GlyphFont(const TCharRec &rec) const;
    TInkCoverage MeasureCoverage(const TCharRec &rec);
    QRect CoverageCell();
    QRect ShownCell();
    int ChooseChar(int tileWeight);
    int GlyphWeightFor(int tileWeight) const { return Tone ? Tone->GlyphWeight(tileWeight) : tileWeight; }
    static quint8 Score(int stretchedWeight, int tileWeight);
    int StretchedWeight(int index) const;
    TChoiceTable ChoiceByWeight() const;
    TTableState TableState() const { return {TableChanges, Chars.size(), MinWeight, MaxWeight}; }
    TRgbPicture PictureForRun() const;
    std::unique_ptr<TPictureBands> BandsForRun() const;
    TRgbPicture StartRunOnWhole();
    std::unique_ptr<TPictureBands> StartRunOnBands();
    void CheckCellSize() const;
    void CheckReadyToConvert(QSize picture) const;
    class TRunHost;
    void Walk(TPictureBands &picture, TCellChoice &choice);

    // Goes up whenever a glyph is added, removed or measured, so that a run rebuilds its choice
    // table only when a yield has changed the table.
    quint64 TableChanges = 0;
    // The run of any options beside the classic ones (render_run.cpp).
    void ConvertRendered(const TRgbPicture &picture, const TRenderOptions &options);
    std::unique_ptr<TGlyphMatcher> MakeMatcher(TMatching matching) const;
    std::vector<int> GlyphTones() const;
    // The run of shaped cells (shape_run.cpp); it reads the picture band by band. In black and
    // white the tiles' tones are stretched by the picture's levels.
    void ConvertShaped(TPictureBands &picture, bool diffuse, const TToneLevels &levels);
    std::unique_ptr<TShapeMatcher> MakeShapeMatcher(int tileWidth, int tileHeight) const;
    // The matcher of the last shaped run and what it was built from, for the next run while
    // those stay the same: building it takes as long as matching a small frame of an animation.
    struct TKeptShapeMatcher {
        std::shared_ptr<const TShapeMatcher> Matcher;
        TTableState From{};
        QSize Tile;
        const TToneMap *Tone = nullptr;
    };
    TKeptShapeMatcher KeptShapeMatcher;
    std::shared_ptr<const TShapeMatcher> ShapeMatcherFor(QSize tile);
};
