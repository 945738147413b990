#pragma once

#include "animation_picture.h"
#include "cell_picture.h"
#include "glyph_cache.h"
#include "glyph_table.h"
#include "picture_source.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

// Measures glyph tables and names the files each depends on.
class TGlyphMeasurer : public TGlyphTableSource, public TFontDependencies {};

// A picture read whole by Qt's readers, as the file gave it.
class TReadPicture {
public:
    virtual ~TReadPicture() = default;
    virtual QSize Size() const = 0;
    // The picture with its transparent parts laid on white, as a run reads it.
    virtual TRgbPicture Opaque() const = 0;
};

// An animation read a frame at a time by Qt's readers, each frame composed as a browser shows it
// and laid on white as a run reads it.
class TAnimationFrames {
public:
    struct TFrame {
        TRgbPicture Picture;
        int DelayMs = 0;
    };
    virtual ~TAnimationFrames() = default;
    virtual QSize Size() const = 0;
    // How many frames the file says it has; 0 where it does not say.
    virtual int Count() const = 0;
    // How many times the file asks to be played; 0 for ever.
    virtual int Plays() const = 0;
    // The next frame, or none after the last. Throws TError when a frame is damaged.
    virtual std::optional<TFrame> Next() = 0;
    virtual void Rewind() = 0;
    // Lets the frames be decoded on up to `threads` threads ahead of the one asked for; they come
    // out the same.
    virtual void DecodeAhead(int threads) { (void)threads; }
};

// Pictures of the text frame after frame, each drawn as DrawPicture draws a PNG picture, encoded
// as one animation.
class TAnimationPicture {
public:
    virtual ~TAnimationPicture() = default;
    // Throws TError, as CellPicture does, or when the animation grows past what is held in memory.
    virtual void Add(const TRows &rows, const TBackgroundRows &backgrounds, int delayMs) = 0;
    // The whole file. Throws TError when no frame was added.
    virtual QByteArray Finish() = 0;
};

// What the converter takes from Qt's drawing library: the font system that measures glyph
// tables and Qt's picture readers. Loading that library and the forty it needs takes most of a
// short run's time, and a run that recalls its table and reads a PNG or JPEG with its own
// decoders needs none of it; so the converter reaches these parts
// through this interface, which loads them on first use.
class TQtParts {
public:
    virtual ~TQtParts() = default;
    // The font system, started when it first measures; `programName` must outlive it.
    virtual std::unique_ptr<TGlyphMeasurer> NewFontSystem(char *programName) = 0;
    // The picture file read with every decoder Qt has. Throws TError, as ReadPictureFile does.
    virtual std::unique_ptr<TReadPicture> ReadPicture(const QString &fileName) = 0;
    // The same for a picture file's bytes, such as those read from standard input.
    virtual std::unique_ptr<TReadPicture> ReadPictureData(QByteArray bytes) = 0;
    // The frames of an animated picture file; none when it holds a single picture. Throws TError
    // when the file cannot be read.
    virtual std::unique_ptr<TAnimationFrames> ReadFrames(const QString &fileName) = 0;
    // Starts what drawing text needs, unless the font system has: on the thread that runs main,
    // before any other thread starts.
    virtual void StartDrawing() = 0;
    // The rows as a picture, as the desktop program saves it. Throws TError, as CellPicture does.
    virtual QByteArray DrawPicture(TPictureFormat format, const TRows &rows, const TBackgroundRows &backgrounds,
                                   TColor page, const TFontDesc &font) = 0;
    // An animation of such pictures, played `plays` times (0: for ever).
    virtual std::unique_ptr<TAnimationPicture> NewAnimationPicture(TAnimationFormat format, int plays, TColor page,
                                                                   const TFontDesc &font) = 0;
};

// The parts, loaded or linked by the program. Throws TError when they cannot be loaded.
TQtParts &QtParts();

// The font system, started through the Qt parts only when a table has to be measured.
class TFontsOnDemand : public TGlyphMeasurer {
public:
    explicit TFontsOnDemand(char *programName) : ProgramName(programName) {}
    TGlyphTable Table(const TFontDesc &font, const QString &chars) override { return Fonts().Table(font, chars); }
    QByteArrayList Files(const TFontDesc &font, const QString &chars) override { return Fonts().Files(font, chars); }

private:
    TGlyphMeasurer &Fonts();
    char *ProgramName;
    std::unique_ptr<TGlyphMeasurer> Started;
};
