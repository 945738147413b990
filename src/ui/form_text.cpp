#include "form_text.h"

#include "rich_text_edit.h"

TformText::TformText(TCharList &charList, QWidget *parent)
    : TformChild(charList, QStringLiteral("Text File"), parent)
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
}
