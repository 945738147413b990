#pragma once

#include "text_grid.h"

#include <QByteArray>

// The characters of every row, one line each, every line ended by CR LF, in UTF-8.
QByteArray PlainText(const TRows &rows);
