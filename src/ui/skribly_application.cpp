/*
 * Passes events on to Qt and turns exceptions that escape a handler into messages.
 */
#include "skribly_application.h"

#include "dialog_provider.h"
#include "error_display.h"

TSkriblyApplication::TSkriblyApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TSkriblyApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Until SetErrorDisplay has been called Dialogs is null and the failure passes unshown.
        if (Dialogs)
            Dialogs->ShowError(activeWindow(), ErrorMessage(error));
    } catch (...) {
        if (Dialogs)
            Dialogs->ShowError(activeWindow(), tr("Unexpected error"));
    }
    return false;
}
