#pragma once

#include <QRect>

// Where the main window opens the first time: the window as specified, widened by the room the
// panel beside it takes and made as tall as the panel needs, so that the picture and text
// windows keep the room they are specified with. On a screen too small for that it is moved,
// and if need be shrunk, to lie on the screen's free area.
QRect FirstFrame(const QRect &specified, const QSize &panelRoom, const QRect &available);
