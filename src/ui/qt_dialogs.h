/*
 * Asks the user through modal Qt dialogs whatever a window requests by way of TDialogProvider. A
 * cancelled dialog comes back as nullopt, or as false from Print, so callers keep their old value.
 */
#pragma once

#include "dialog_provider.h"

// The program's real dialogs, on Qt's common dialogs.
class TQtDialogs : public TDialogProvider {
public:
    std::optional<QString> OpenPicture(QWidget *parent, const QString &lastFile) override;
    std::optional<SaveChoice> SaveText(QWidget *parent, const SaveChoice &previous, bool animation) override;
    bool Print(QWidget *parent, QPrinter &printer) override;
    std::optional<TFontDesc> ChooseFont(QWidget *parent, const TFontDesc &current) override;
    std::optional<TColor> ChooseColor(QWidget *parent, TColor current) override;
    std::optional<QString> OpenAnyFile(QWidget *parent) override;
    void ShowError(QWidget *parent, const QString &message) override;
};
