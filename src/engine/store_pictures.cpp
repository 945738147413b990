// The store's pictures. They draw text, so they live apart from its other files: a converter
// that writes no picture never loads the drawing library.
#include "cell_picture.h"
#include "char_list.h"
#include "file_writer.h"
#include "generated_data.h"

void TGeneratedData::SaveAsPicture(TPictureFormat format, TColor page, const TFontDesc &font,
                                   const QString &fileName) const
{
    WriteWholeFile(fileName, CellPicture(format, Rows, Backgrounds, page, font));
}

QImage TGeneratedData::PictureImage(TColor page, const TFontDesc &font) const
{
    return CellImage(Rows, Backgrounds, page, font);
}

void TCharList::SaveAsPicture(TPictureFormat format, TColor page, const TFontDesc &font, const QString &fileName) const
{
    Data.SaveAsPicture(format, page, font, fileName);
}
