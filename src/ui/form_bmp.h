#pragma once

#include "form_child.h"

class QScrollArea;
class TFrameBar;
class TFramePlayer;
class TImageBMP;

// The picture window: the picture a conversion reads, at its natural size, with scroll bars.
// An animated picture plays at its own pace, with a play and pause button under it.
class TformBMP : public TformChild {
    Q_OBJECT
public:
    explicit TformBMP(TCharList &charList, QWidget *parent = nullptr);

    TImageBMP *ImageBMP;
    TFrameBar *FrameBar;
    TFramePlayer *Player;

private:
    void PictureChanged();

    QScrollArea *ScrollBox;
};
