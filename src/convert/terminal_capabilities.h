#pragma once

#include "ansi_writer.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What the terminal database says a terminal of this name shows: none when it has no entry.
std::optional<TAnsiColors> TerminfoColors(const QString &term);

// The question put to a terminal: a 24-bit background set and read back (DECRQSS), then the
// primary device attributes, which every terminal answers and so closes the answer.
QByteArray TerminalQuestion();

// What the answer read so far tells: whether it is complete, and whether the terminal took the
// 24-bit colour as it was given.
struct TTerminalAnswer {
    bool Complete = false;
    bool TrueColor = false;
};
TTerminalAnswer ReadTerminalAnswer(const QByteArray &answer);

// Asks the terminal on `descriptor` whether it shows 24-bit colour, waiting at most
// `milliseconds` for its answer. Nothing when it gave none in time, or could not be asked
// without taking the terminal from the shell (a background job, no terminal).
std::optional<bool> AskTrueColor(int descriptor, int milliseconds);

// The controlling terminal when it is the one standard output shows, open for asking; -1 when
// there is none or it is another.
int OpenStandardOutputsTerminal();
