#pragma once

#include "dialog_provider.h"
#include "font_chooser.h"
#include "qt_dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>

// Answers every dialog at once from queued replies (an empty queue means "cancelled") and records
// what was asked and every error shown.
class TFakeDialogs : public TDialogProvider {
public:
    std::deque<QString> Pictures;
    std::deque<SaveChoice> Saves;
    std::deque<TFontDesc> Fonts;
    std::deque<TColor> Colors;
    std::deque<QString> AnyFiles;
    bool RealFontChooser = false; // the font dialog is the program's own, its colour button asks Colors
    bool RealSaveDialog = false;  // the save dialog is Qt's, answered by the test's keys
    bool AcceptPrint = false;
    QString PrintToPdf; // when set, an accepted print goes to this PDF file

    QStringList Errors;
    std::function<void()> OnError; // runs as each error is shown
    int PictureDialogs = 0;
    int SaveDialogs = 0;
    SaveChoice LastSavePrevious;
    bool LastSaveOfferedAnimations = false;
    TFontDesc LastFontShown;
    TColor LastColorShown = 0;

    std::optional<QString> OpenPicture(QWidget *, const QString &) override
    {
        ++PictureDialogs;
        return Take(Pictures);
    }
    std::optional<SaveChoice> SaveText(QWidget *parent, const SaveChoice &previous, bool animation) override
    {
        ++SaveDialogs;
        LastSavePrevious = previous;
        LastSaveOfferedAnimations = animation;
        if (RealSaveDialog)
            return TQtDialogs().SaveText(parent, previous, animation);
        return Take(Saves);
    }
    bool Print(QWidget *, QPrinter &printer) override;
    std::optional<TFontDesc> ChooseFont(QWidget *parent, const TFontDesc &current) override
    {
        LastFontShown = current;
        if (RealFontChooser)
            return TFontChooser::Choose(parent, current, *this);
        return Take(Fonts);
    }
    std::optional<TColor> ChooseColor(QWidget *, TColor current) override
    {
        LastColorShown = current;
        return Take(Colors);
    }
    std::optional<QString> OpenAnyFile(QWidget *) override { return Take(AnyFiles); }
    void ShowError(QWidget *, const QString &message) override
    {
        Errors << message;
        if (OnError)
            OnError();
    }

private:
    template <typename T> static std::optional<T> Take(std::deque<T> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

#include <QPrinter>

inline bool TFakeDialogs::Print(QWidget *, QPrinter &printer)
{
    if (AcceptPrint && !PrintToPdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintToPdf);
    }
    return AcceptPrint;
}
