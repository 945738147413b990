#include "run_picture.h"

#include "cell_scaling.h"
#include "char_list.h"
#include "decoded_scaling.h"
#include "direct_decoders.h"
#include "error.h"
#include "glyph_table.h"
#include "picture_lines.h"

#include <QFile>
#include <QFileInfo>
#include <thread>

void TRunPicture::Prepare(TCharList &list, const TTextSize &size)
{
    const TTileScaling &scaling = TileScalingFor(list.Rendering, list.Curve);
    const QSize cellSize(list.CellWidth, list.CellHeight);
    Scaled.SetSize(size, cellSize, ScreenCell(list.Font), scaling);
    if (size.PictureSize()) {
        list.SetPicture(&Window);
        return;
    }
    TPictureSource *fromFile = ScaledFromFile(size, cellSize, ScreenCell(list.Font), scaling);
    list.SetPicture(fromFile ? fromFile : &Scaled);
}

QSize TRunPicture::Cells(const TTextSize &size, QSizeF screenCell)
{
    return TextCells(Window.Pixels().Size(), size, screenCell);
}

void TRunPicture::PictureChanged()
{
    Scaled.SourceChanged();
    File.reset();
    FromFile = TFileScaling();
    Reduced = TReducedFile();
}

void TRunPicture::PictureReadFrom(const QString &fileName)
{
    // Only a JPEG decodes to fewer pixels than it has: any other picture's lines are the window's.
    QFile file(fileName);
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray();
    if (!IsJpeg(reinterpret_cast<const uchar *>(start.constData()), start.size()))
        return;
    const QFileInfo info(fileName);
    File = TPictureFile{info.absoluteFilePath(), info.size(), info.lastModified()};
}

TPictureSource *TRunPicture::ScaledFromFile(const TTextSize &size, QSize cellSize, QSizeF screenCell,
                                            const TTileScaling &scaling)
{
    if (!File)
        return nullptr;
    const QSize picture = Window.Pixels().Size();
    const QSize cells = TextCells(picture, size, screenCell);
    if (cells.isEmpty())
        return nullptr;
    // A JPEG is decoded smaller by halves; one the run needs at more than half its size is
    // decoded whole, to the window's own pixels, which are then scaled alike.
    const QSize least = scaling.LeastSize(cells, cellSize);
    const auto half = [](int side) { return (side + 1) / 2; };
    if (half(picture.width()) < least.width() || half(picture.height()) < least.height())
        return nullptr;
    if (FromFile.Scaled && FromFile.Cells == cells && FromFile.CellSize == cellSize && FromFile.Scaling == &scaling)
        return FromFile.Scaled.get();
    // The old scalings go first, so that two scaled pictures are never held at once.
    FromFile = TFileScaling();
    Scaled.SourceChanged();
    std::unique_ptr<TPictureSource> scaled = ScaleReducedFile(picture, cells, cellSize, scaling);
    if (!scaled) {
        // A file that cannot give its lines is not tried again for this picture.
        File.reset();
        Reduced = TReducedFile();
        return nullptr;
    }
    FromFile = {cells, cellSize, &scaling, std::move(scaled)};
    return FromFile.Scaled.get();
}

// The file decoded at the scale the run's least size gives, or the decoding kept from a run before
// at that scale, scaled to the cells as the converter scales the lines it decodes.
std::unique_ptr<TPictureSource> TRunPicture::ScaleReducedFile(QSize picture, QSize cells, QSize cellSize,
                                                              const TTileScaling &scaling)
{
    const QFileInfo info(File->Name);
    if (info.size() != File->Size || info.lastModified() != File->Modified)
        return nullptr;
    const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(File->Name);
    // Lines of another size than the window's picture are not the picture it shows.
    if (!lines || lines->Size() != picture)
        return nullptr;
    double scale = 1;
    try {
        // The run's tiles stay within the pixel limit, however small the picture is decoded.
        ScaledPictureSize(cells, cellSize);
        scale = lines->ReduceTo(scaling.LeastSize(cells, cellSize), std::thread::hardware_concurrency() >= 2 ? 2 : 1);
    } catch (const TError &) {
        return nullptr;
    }
    if (scale != Reduced.Scale || Reduced.Pixels.Size().isEmpty()) {
        Reduced = TReducedFile();
        Reduced = {scale, ReadWholeLines(*lines)};
        if (Reduced.Pixels.Size().isEmpty())
            return nullptr;
    }
    TWholePictureBands bands(Reduced.Pixels);
    return scaling.Scale(bands, QSizeF(picture) * scale, cells, cellSize);
}
