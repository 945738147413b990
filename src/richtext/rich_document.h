#pragma once

#include "font_desc.h"
#include "rich_output.h"

#include <QObject>

// The text of the text window without any widget: lines of formatted characters, a default
// font and a background colour. Appending a character or a line costs O(1).
class TRichDocument : public QObject, public TRichOutput {
    Q_OBJECT
public:
    explicit TRichDocument(QObject *parent = nullptr);

    void SetSelectionStyle(bool bold, bool underline, bool italic, bool strikeOut) override;
    void SetSelectionColor(TColor color) override;
    void ReplaceSelection(char32_t ch) override;
    void AddLine() override;
    void Empty() override;
    QByteArray StreamOutRtf() const override;

signals:
    void Changed();
};
