#pragma once

#include <QString>

// libtiff writes its warnings and errors straight to standard error unless it is handed handlers
// of its own, and Qt's TIFF reader hands it none: a damaged TIFF printed raw lines, a dozen for
// some files, before the program's one message, and even a TIFF read well could print warnings.
// While one of these lives, libtiff's messages on its thread are kept rather than printed, so that
// a read that fails says why in the program's own message; a read that succeeds says nothing.
// Threads read pictures side by side, each hearing only its own.
//
// The handlers are the process's: TakeTiffMessages sets them, once, and is called before any of
// Qt's readers starts; a message while no TTiffMessages lives on its thread is passed over.
void TakeTiffMessages();

class TTiffMessages {
public:
    TTiffMessages();
    ~TTiffMessages();
    TTiffMessages(const TTiffMessages &) = delete;
    TTiffMessages &operator=(const TTiffMessages &) = delete;

    // What a read that failed stopped at: libtiff's last error on this thread since this was made
    // (it reports some faults, a tag's value out of range, and reads on), or where it reported
    // none, its last warning (a tag it passed over that Qt's reader cannot do without). Empty
    // when libtiff said nothing.
    QString Reason() const;
};
