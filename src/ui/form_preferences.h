#pragma once

#include <QDialog>

class TConfig;
class TDialogProvider;

// The preferences dialog: font and colour mode, the character set in use and the user sets,
// and the HTML page settings. It works on the settings object only, never on the file.
class TformPreferences : public QDialog {
    Q_OBJECT
public:
    TformPreferences(TConfig &config, TDialogProvider &dialogs, QWidget *parent = nullptr);
};
