#pragma once

#include <QByteArray>

// The platforms for QT_QPA_PLATFORM, in Qt's order of trying: those the environment names that
// can start here, then offscreen, which always can. Drawing glyphs needs a GUI application, not
// a display, and a platform that cannot start (a session's platform over ssh, without its
// display; a plugin that is not installed) would otherwise end the program before it converts
// anything. A Wayland platform without a compositor's socket is left out before Qt tries it: the
// Wayland client library writes its complaint straight to standard error, past Qt's messages.
QByteArray PlatformsThatCanStart(const QByteArray &named);
