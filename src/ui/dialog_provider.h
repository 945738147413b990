#pragma once

#include "color.h"
#include "font_desc.h"

#include <QString>
#include <optional>

class QPrinter;
class QWidget;

// The common dialogs and message boxes the windows open. The program uses the real ones; tests
// put in a provider that answers at once, so no test waits on a modal dialog.
class TDialogProvider {
public:
    virtual ~TDialogProvider() = default;

    // Open-picture dialog; lastFile is the name chosen at the previous use.
    virtual std::optional<QString> OpenPicture(QWidget *parent, const QString &lastFile) = 0;

    struct SaveChoice {
        QString FileName;
        // 1 HTML, 2 RTF, 3 plain text, 4 PNG, 5 SVG: the order of the dialog's file types; for an
        // animation also 6 animated GIF, 7 animated PNG, 8 asciinema recording.
        int Type = 1;
    };
    // `animation`: the text is an animation's, which the animated types are offered for.
    virtual std::optional<SaveChoice> SaveText(QWidget *parent, const SaveChoice &previous, bool animation) = 0;
    virtual bool Print(QWidget *parent, QPrinter &printer) = 0;
    virtual std::optional<TFontDesc> ChooseFont(QWidget *parent, const TFontDesc &current) = 0;
    virtual std::optional<TColor> ChooseColor(QWidget *parent, TColor current) = 0;
    virtual std::optional<QString> OpenAnyFile(QWidget *parent) = 0;
    // The general error display: a message box captioned "Skribly".
    virtual void ShowError(QWidget *parent, const QString &message) = 0;
};
