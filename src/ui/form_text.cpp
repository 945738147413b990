#include "form_text.h"

#include "rich_text_edit.h"

#include <cmath>

TformText::TformText(TCharList &charList, QWidget *parent)
    : TformChild(charList, tr("Text File"), parent)
{
    reText = new TRichTextEdit;
    reText->SetBackgroundColor(MakeColor(255, 255, 255));
    TFontDesc font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 8;
    font.Color = FromQColor(palette().color(QPalette::WindowText));
    reText->SetDefaultFont(font);
    setWidget(reText);
    resize(320, 240);
    // The caption says when the text is not shown at its own size.
    connect(reText, &TRichTextEdit::ZoomChanged, this, [this](double zoom) {
        const QString caption = tr("Text File");
        setWindowTitle(zoom == 1 ? caption : QStringLiteral("%1 (%2%)").arg(caption).arg(std::lround(zoom * 100)));
    });
}
