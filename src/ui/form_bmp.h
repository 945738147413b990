#pragma once

#include "form_child.h"

class QScrollArea;
class TImageBMP;

// The picture window: the picture a conversion reads, at its natural size, with scroll bars.
class TformBMP : public TformChild {
    Q_OBJECT
public:
    explicit TformBMP(TCharList &charList, QWidget *parent = nullptr);

    TImageBMP *ImageBMP;

private:
    QScrollArea *ScrollBox;
};
