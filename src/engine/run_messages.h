#pragma once

// Why a conversion run refuses to start. The run checks these before it clears the store, so
// the previous result survives; the windows show the text as it is.
inline constexpr const char *kEmptyCharSetError =
    "The character set is empty. Choose a character set with at least one character.";
inline constexpr const char *kEmptyPictureError =
    "The picture has no pixels: its width or height is 0. Load another picture.";
inline constexpr const char *kEmptyCellError =
    "The font's character cell has no pixels. Choose a larger font.";
inline constexpr const char *kHugeCellError =
    "The font's character cell is too large to draw: more than 65535 pixels. Choose a smaller font.";
