#pragma once

#include "dialog_provider.h"

// Every dialog cancelled; an error is kept for the benchmark to end with its message.
class TNoDialogs : public TDialogProvider {
public:
    QString LastError;
    std::optional<QString> OpenPicture(QWidget *, const QString &) override { return std::nullopt; }
    std::optional<SaveChoice> SaveText(QWidget *, const SaveChoice &, bool) override { return std::nullopt; }
    bool Print(QWidget *, QPrinter &) override { return false; }
    std::optional<TFontDesc> ChooseFont(QWidget *, const TFontDesc &) override { return std::nullopt; }
    std::optional<TColor> ChooseColor(QWidget *, TColor) override { return std::nullopt; }
    std::optional<QString> OpenAnyFile(QWidget *) override { return std::nullopt; }
    void ShowError(QWidget *, const QString &message) override { LastError = message; }
};
