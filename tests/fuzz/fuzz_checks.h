#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The checks the fuzzers run on every input, shared by the libFuzzer programs and by the test
// that replays the committed corpora. Each answers with what went wrong, or nothing when the
// input was handled well (an input it refuses, such as a picture too large to convert quickly,
// counts as handled).

// Reads the bytes as the settings file, saves, and reads and saves again: the lines the program
// does not own survive the save, and a save then a load gives back the same settings and bytes.
std::optional<QString> CheckSettings(QByteArrayView data);

// Decodes the bytes as a picture, converts it, and writes the result as a web page, plain text
// and rich text, checking that each writer's output matches the converted rows.
std::optional<QString> CheckPicture(QByteArrayView data);

// Reads the bytes as a picture of up to 4096 pixels a side, whole and by bands at full and at a
// reduced size. Once CheckLargePictureBudgets has been called (the fuzzer does, the replay of the
// corpus does not), an input that takes more time or memory than its size calls for fails.
std::optional<QString> CheckLargePicture(QByteArrayView data);

// Reads the bytes as an animation of up to 256 pixels a side, frame by frame, and again from the
// start: each frame is the animation's size, and the second reading gives the same frames and
// the same failure as the first.
std::optional<QString> CheckFrames(QByteArrayView data);

// Reads the bytes as a HEIF or JPEG XL file of up to 256 x 256 pixels with the reader of its
// format, twice: both readings give the same picture, or the same refusal.
std::optional<QString> CheckHeifJxl(QByteArrayView data);
void CheckLargePictureBudgets();
