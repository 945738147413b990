#pragma once

#include <QApplication>

class TDialogProvider;

// The application object with the program's one catch point: a failure in any event handler is
// shown in a "Skribly" message box, and the program carries on.
class TSkriblyApplication : public QApplication {
    Q_OBJECT
public:
    TSkriblyApplication(int &argc, char **argv);

    void SetErrorDisplay(TDialogProvider *dialogs) { Dialogs = dialogs; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    TDialogProvider *Dialogs = nullptr;
};
