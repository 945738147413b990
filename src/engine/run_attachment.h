#pragma once

#include "char_list.h"

// Attaches a picture and a rich-text output to an engine for one conversion, and detaches them
// when it ends, however it ends: the engine must not keep pointers to either.
class TRunAttachment {
public:
    TRunAttachment(TCharList &list, TPictureSource *picture, TRichOutput *output) : List(list)
    {
        List.SetPicture(picture);
        List.SetOutput(output);
    }
    ~TRunAttachment()
    {
        List.SetOutput(nullptr);
        List.SetPicture(nullptr);
    }
    TRunAttachment(const TRunAttachment &) = delete;
    TRunAttachment &operator=(const TRunAttachment &) = delete;

private:
    TCharList &List;
};
