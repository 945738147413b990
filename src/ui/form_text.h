#pragma once

#include "form_child.h"

class TRichTextEdit;

// The text window: the generated text art, shown while it grows and kept afterwards.
class TformText : public TformChild {
    Q_OBJECT
public:
    explicit TformText(TCharList &charList, QWidget *parent = nullptr);

    TRichTextEdit *reText;
};
