#include "form_preferences.h"

#include "config.h"
#include "dialog_provider.h"

TformPreferences::TformPreferences(TConfig &config, TDialogProvider &dialogs, QWidget *parent)
    : QDialog(parent)
{
    (void)config;
    (void)dialogs;
    setWindowTitle(tr("Preferences"));
}
