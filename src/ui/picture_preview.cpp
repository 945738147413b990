/*
 * Shows a thumbnail of the given file, a note when it cannot be read, or nothing when the path is
 * no file.
 */
#include "picture_preview.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace {
constexpr int PreviewSide = 160;
}

TPicturePreview::TPicturePreview(QWidget *parent) : QLabel(parent)
{
    setFixedSize(PreviewSide, PreviewSide + 24);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setWordWrap(true);
}

void TPicturePreview::ShowFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        clear();
        return;
    }
    QImageReader reader(path);
    // The thumbnail fits 160 x 160 in proportion: 1600 x 800 is read as 160 x 80, and 16 x 16
    // grows to 160 x 160. Without a known size no scaling is asked for.
    const QSize full = reader.size();
    // Reading only a scaled-down image keeps a large picture from stalling the dialog.
    if (full.isValid())
        reader.setScaledSize(full.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio));
    const QImage thumb = reader.read();
    if (thumb.isNull()) {
        setText(tr("(no preview)"));
        return;
    }
    setPixmap(QPixmap::fromImage(thumb));
    setToolTip(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height()));
}
