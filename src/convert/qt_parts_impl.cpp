/*
 * Puts the font system and the picture reader behind the interface the converter calls, and fills
 * a character list from the settings.
 */
#include "qt_parts_impl.h"

#include "error.h"
#include "font_system.h"
#include "picture_reader.h"

#include <QImage>

namespace {

class TQtReadPicture : public TReadPicture {
public:
    explicit TQtReadPicture(QImage image) : Image(std::move(image)) {}
    QSize Size() const override { return Image.size(); }
    // Converts anew at each call and leaves Image as it was read.
    TRgbPicture Opaque() const override { return RgbPictureOf(Image); }

private:
    QImage Image;
};

class TLinkedQtParts : public TQtParts {
public:
    std::unique_ptr<TGlyphMeasurer> NewFontSystem(char *programName) override
    {
        return std::make_unique<TFontSystem>(programName);
    }
    std::unique_ptr<TReadPicture> ReadPicture(const QString &fileName) override
    {
        // The file is read before the wrapper is built, so a failed read throws and no picture
        // object is made.
        return std::make_unique<TQtReadPicture>(ReadPictureFile(fileName));
    }
};

} // namespace

std::unique_ptr<TQtParts> NewLinkedQtParts()
{
    return std::make_unique<TLinkedQtParts>();
}

void BuildGlyphTable(TCharList &list, const TConvertSettings &settings)
{
    list.ClearChars();
    list.SetFont(settings.Font);
    list.UseColor = settings.Color;
    list.Rendering = settings.Rendering;
    // The characters go in last, once the font, colour mode and rendering are set.
    list.AddCharSet(settings.Chars);
}
