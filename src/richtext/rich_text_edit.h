#pragma once

#include "rich_document.h"

#include <QAbstractScrollArea>

class QPrinter;

// The read-only text window control: shows a TRichDocument without wrapping, scrolls both ways,
// selects with the mouse, copies, selects all and prints. Disabled, it takes no input at all.
class TRichTextEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TRichTextEdit(QWidget *parent = nullptr);

    TRichDocument &Document();
    const TRichDocument &Document() const;

    void SetBackgroundColor(TColor color);
    TColor BackgroundColor() const;
    // The control's own font: face, size, style and colour of characters that carry none.
    void SetDefaultFont(const TFontDesc &font);
    TFontDesc DefaultFont() const;

    int SelectionLength() const;
    QString SelectedText() const;
    void CopySelection() const;
    void SelectAll();
    void Print(QPrinter &printer, const QString &jobTitle) const;
};
