#pragma once

#include "char_list.h"
#include "convert_options.h"
#include "convert_settings.h"
#include "frame_painter.h"
#include "frame_stripes.h"
#include "glyph_table.h"
#include "picture_lines.h"
#include "qt_parts.h"
#include "run_setup.h"
#include "tile_scaling.h"

#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// A picture file made ready for a converter: opened to be decoded band by band while a classic
// run at the picture's own size converts it, or while it is scaled, or else read whole.
struct TPictureInput {
    QString File;
    std::unique_ptr<TPictureLines> Lines;
    std::unique_ptr<TReadPicture> Whole;
};
// Throws TError when the file cannot be read.
TPictureInput OpenPictureInput(const QString &pictureFile, const TConvertSettings &settings);

// The progress a run reports, readable from another thread, and passed on as it comes to a
// watcher on the run's own thread, if there is one.
class TAtomicProgress : public TProgressBarView {
public:
    void SetPosition(int percent) override
    {
        Percent.store(percent, std::memory_order_relaxed);
        if (Forward)
            Forward(percent);
    }
    std::atomic<int> Percent{0};
    std::function<void(int)> Forward;
};

// One engine with its own copy of a measured glyph table, converting one picture after another.
// A run reads nothing but that table and draws no text, so the converter may work on any one
// thread at a time.
class TPictureConverter {
public:
    // With two threads or more, a large picture whose lines can be decoded from the middle is
    // converted in two parts at once, each by an engine of its own, unless diffusion carries
    // errors from one part to the other; shaped, detail and diffused runs choose their cells on
    // all the threads.
    TPictureConverter(const TConvertSettings &settings, const TGlyphTable &glyphs, TOutputFormat format,
                      int threads = 1);

    // Converts the picture and writes the result to the file. With no file name the result is
    // returned instead, for standard output, which the caller writes once its progress line is
    // gone from the terminal. Throws TError on failure.
    QByteArray ConvertInput(TPictureInput input, const QString &outputFile);

    // Converts one frame of an animation and gives its cells; a frame memory, while one is
    // handed over, keeps the cells of the frame before where the picture barely changed.
    TFrameCells ConvertFrame(const TRgbPicture &frame) { return ConvertFrame(*ScaledFrame(frame)); }
    // The same in steps: the frame as the run reads it, which may be made on any thread while
    // the run before is under way, and its conversion.
    std::unique_ptr<TPictureSource> ScaledFrame(const TRgbPicture &frame) const;
    TFrameCells ConvertFrame(TPictureSource &frame);
    // An animation's frames handed over ahead of their cells, which come back in the order sent.
    // A frame too small for the tile walk to take threads is cut into stripes converted at once
    // on threads of their own, where its tiles stand alone. Throws TError as ConvertFrame does.
    void SendFrame(std::unique_ptr<TPictureSource> frame);
    TFrameCells ReceiveFrame();
    // The frames after this are those of another animation (or of none, without a memory).
    void SetFrameMemory(TFrameMemory *memory);
    // The threads this converter may take.
    int ThreadCount() const { return Threads; }
    // The font an HTML page of the last run names.
    QString HtmlFaceName() const { return CharList.Data.HtmlFont.Name; }
    // Converts one frame and writes it to the file as a still is written.
    void WriteFrame(const TRgbPicture &frame, const QString &outputFile);

    TAtomicProgress Progress;

private:
    QByteArray ConvertWhole(TReadPicture &picture, const QString &outputFile);
    std::optional<QByteArray> ConvertLines(TPictureLines &lines, const QString &outputFile);
    std::optional<QByteArray> ConvertScaledLines(TPictureLines &lines, const QString &outputFile);
    // With the lines the picture is decoded from, the whole file is checked before anything is
    // written.
    QByteArray Convert(TPictureSource &picture, const QString &outputFile, TPictureLines *lines = nullptr);
    std::unique_ptr<TPictureLines> SplitOffLowerPart(TPictureLines &lines) const;
    void ConvertInTwoParts(TPictureLines &lower);
    void ConvertLowerPart(TPictureLines &lower);
    QByteArray Write(TRichOutput *richText, const QString &outputFile) const;
    QByteArray Content(TRichOutput *richText) const;
    QByteArray StillAnimation() const;
    QSize CellSize() const { return {CharList.CellWidth, CharList.CellHeight}; }

    TCharList CharList;
    // The engine of a picture's lower part; none when conversions take one thread.
    std::unique_ptr<TCharList> LowerEngine;
    // The engines of an animation's stripes, made at its first frame where they serve.
    std::unique_ptr<TFrameStripes> Stripes;
    bool StripesChosen = false;
    // The cells of frames sent and converted here, not yet taken.
    std::deque<TFrameCells> ConvertedFrames;
    TConvertSettings Settings;
    TOutputFormat Format;
    QSizeF ScreenCellSize;
    const TGlyphTable &Glyphs;
    // The threads this conversion may take: a scaled JPEG is decoded on two where it has them.
    int Threads;
    TRunSetup Setup;
    // How a picture is scaled for the run's rendering.
    const TTileScaling *TileScaling = nullptr;
};
