/*
 * Puts the picture reader, frame decoder, cell painter and font system behind the abstract
 * TQtParts interface. NewLinkedQtParts makes the object the rest come from: its read methods turn
 * encoded pictures into RGB ones, and its draw methods turn rows of cells into encoded bytes. An
 * animation is drawn by one Add for each frame and then Finish. Each wrapper owns its image,
 * decoder or encoder; the state that outlasts them is the application object StartDrawing makes.
 */
#include "qt_parts_impl.h"

#include "error.h"
#include "font_system.h"
#include "picture_frames.h"
#include "picture_reader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

namespace {

class TQtReadPicture : public TReadPicture {
public:
    explicit TQtReadPicture(QImage image) : Image(std::move(image)) {}
    QSize Size() const override { return Image.size(); }
    // Converts afresh on each call and keeps no copy, so a caller that needs the pixels repeatedly
    // should hold on to the result.
    TRgbPicture Opaque() const override { return RgbPictureOf(Image); }

private:
    QImage Image;
};

class TQtAnimationFrames : public TAnimationFrames {
public:
    explicit TQtAnimationFrames(std::unique_ptr<TPictureFrames> frames) : Frames(std::move(frames)) {}
    QSize Size() const override { return Frames->Size(); }
    int Count() const override { return Frames->Count(); }
    int Plays() const override { return Frames->Plays(); }
    std::optional<TFrame> Next() override
    {
        std::optional<TPictureFrame> frame = Frames->Next();
        if (!frame)
            return std::nullopt;
        // Frames are converted one at a time as they are asked for, so the whole animation is
        // never held here as RGB pictures.
        return TFrame{RgbPictureOf(frame->Image), frame->DelayMs};
    }
    void Rewind() override { Frames->Rewind(); }
    void DecodeAhead(int threads) override { Frames->DecodeAhead(threads); }

private:
    std::unique_ptr<TPictureFrames> Frames;
};

class TDrawnAnimation : public TAnimationPicture {
public:
    TDrawnAnimation(TAnimationFormat format, int plays, TColor page, const TFontDesc &font)
        : Encoder(NewAnimationEncoder(format, plays)), Page(page), Font(font)
    {
    }
    void Add(const TRows &rows, const TBackgroundRows &backgrounds, int delayMs) override
    {
        Encoder->Add(CellImage(rows, backgrounds, Page, Font), delayMs);
    }
    QByteArray Finish() override { return Encoder->Finish(); }

private:
    std::unique_ptr<TAnimationEncoder> Encoder;
    TColor Page;
    TFontDesc Font;
};

// Started for drawing alone and never destroyed: the parts live until the process ends, when Qt's
// own objects that an application's end would use are already gone.
int DrawingArgc = 1;
// QGuiApplication keeps referring to argc and argv for as long as it lives, so all three have
// static storage rather than being locals of StartDrawing.
char DrawingName[] = "skribly-convert";
char *DrawingArgv[] = {DrawingName, nullptr};
QGuiApplication *DrawingApp = nullptr;

class TLinkedQtParts : public TQtParts {
public:
    std::unique_ptr<TGlyphMeasurer> NewFontSystem(char *programName) override
    {
        return std::make_unique<TFontSystem>(programName);
    }
    std::unique_ptr<TReadPicture> ReadPicture(const QString &fileName) override
    {
        return std::make_unique<TQtReadPicture>(ReadPictureFile(fileName));
    }
    std::unique_ptr<TReadPicture> ReadPictureData(QByteArray bytes) override
    {
        // The buffer reads the parameter's bytes in place and both end with this call, so decoding
        // has to finish here; only the decoded image is kept.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return std::make_unique<TQtReadPicture>(DecodePicture(buffer));
    }
    std::unique_ptr<TAnimationFrames> ReadFrames(const QString &fileName) override
    {
        std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(fileName);
        // Null is passed on rather than wrapped, because TQtAnimationFrames calls through its
        // pointer unchecked. Callers must test the result.
        if (!frames)
            return nullptr;
        return std::make_unique<TQtAnimationFrames>(std::move(frames));
    }
    void StartDrawing() override
    {
        // Qt allows one application object in a process, so an existing one is kept, and a second
        // call does nothing.
        if (!QCoreApplication::instance())
            DrawingApp = new QGuiApplication(DrawingArgc, DrawingArgv);
    }
    QByteArray DrawPicture(TPictureFormat format, const TRows &rows, const TBackgroundRows &backgrounds, TColor page,
                           const TFontDesc &font) override
    {
        return CellPicture(format, rows, backgrounds, page, font);
    }
    std::unique_ptr<TAnimationPicture> NewAnimationPicture(TAnimationFormat format, int plays, TColor page,
                                                           const TFontDesc &font) override
    {
        return std::make_unique<TDrawnAnimation>(format, plays, page, font);
    }
};

} // namespace

std::unique_ptr<TQtParts> NewLinkedQtParts()
{
    return std::make_unique<TLinkedQtParts>();
}

void BuildGlyphTable(TCharList &list, const TConvertSettings &settings)
{
    // Cleared first, so that no character from an earlier build stays in the table under the new
    // font.
    list.ClearChars();
    list.SetFont(settings.Font);
    list.AddCharSet(settings.Chars);
}
