#include "program.h"

#include "char_list.h"
#include "config.h"
#include "dialog_provider.h"
#include "form_about.h"
#include "form_bmp.h"
#include "form_mdi.h"
#include "form_preferences.h"
#include "form_text.h"

#include <QApplication>

TCharList *CharList = nullptr;
TConfig *Config = nullptr;
TformMDI *formMDI = nullptr;
TformBMP *formBMP = nullptr;
TformText *formText = nullptr;
TformPreferences *formPreferences = nullptr;
TformAbout *formAbout = nullptr;

// The icon and the about picture are compiled into this library; a static library's resources
// are registered only when asked for.
static void RegisterResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace {

template <typename T> T *Publish(T *&global, const std::unique_ptr<T> &object)
{
    global = object.get();
    return global;
}

template <typename T> void Destroy(T *&global, std::unique_ptr<T> &object)
{
    object.reset();
    global = nullptr;
}

} // namespace

TProgram::TProgram(TDialogProvider &dialogs, const QString &programPath, int aboutDelayMs) : Dialogs(dialogs)
{
    RegisterResources();
    CharList = std::make_unique<TCharList>();
    Publish(::CharList, CharList);
    Config = std::make_unique<TConfig>();
    Publish(::Config, Config);
    QCoreApplication::setApplicationName(QStringLiteral("Skribly"));
    Config->SetLocation(programPath);

    formMDI = std::make_unique<TformMDI>(*CharList, *Config, Dialogs);
    Publish(::formMDI, formMDI);
    formBMP = std::make_unique<TformBMP>(*CharList);
    Publish(::formBMP, formBMP);
    formText = std::make_unique<TformText>(*CharList);
    Publish(::formText, formText);
    formPreferences = std::make_unique<TformPreferences>(*Config, Dialogs, formMDI.get());
    Publish(::formPreferences, formPreferences);
    formAbout = std::make_unique<TformAbout>(aboutDelayMs);
    Publish(::formAbout, formAbout);
    formMDI->SetWindows(*formBMP, *formText, *formPreferences, *formAbout);
}

TProgram::~TProgram()
{
    QString saveError;
    formMDI->OnSaveError = [&saveError](const QString &message) { saveError = message; };
    Destroy(::formAbout, formAbout);
    Destroy(::formPreferences, formPreferences);
    Destroy(::formText, formText);
    Destroy(::formBMP, formBMP);
    formMDI->hide();
    Destroy(::formMDI, formMDI);
    if (!saveError.isEmpty())
        Dialogs.ShowError(nullptr, saveError);
    Destroy(::CharList, CharList);
    Destroy(::Config, Config);
}

void TProgram::ShowStartWindows()
{
    formAbout->exec();
    formMDI->show();
}

int TProgram::Run()
{
    ShowStartWindows();
    return QApplication::exec();
}
