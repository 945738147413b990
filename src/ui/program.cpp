#include "program.h"

#include "char_list.h"
#include "config.h"
#include "dialog_provider.h"
#include "form_about.h"
#include "form_bmp.h"
#include "form_mdi.h"
#include "form_preferences.h"
#include "form_text.h"
#include "picture_panel.h"
#include "settings_location.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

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

// The base directory rules' place for state worth keeping between starts but not worth a backup;
// a relative XDG_STATE_HOME is invalid and ignored, as they say.
QString WindowStateFile()
{
    const QString named = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = QDir::isAbsolutePath(named) ? named : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/Skribly/window.ini"));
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
    if (const std::optional<QString> folder = InstalledSettingsFolder(programPath, TSettingsEnvironment::System())) {
        UserSettingsFolder = *folder;
        Config->FileName = QDir(*folder).filePath(QStringLiteral("Skribly.cfg"));
    }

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
    panelPicture = std::make_unique<TPicturePanel>(*Config);
    formMDI->SetPicturePanel(*panelPicture);
    formMDI->SetStateFile(WindowStateFile());
}

TProgram::~TProgram()
{
    formMDI->SaveState();
    QString saveError;
    formMDI->OnSaveError = [&saveError](const QString &message) { saveError = message; };
    // The user's folder is made where the file is first written; if it cannot be made, saving
    // reports the file it could not write.
    if (!UserSettingsFolder.isEmpty())
        QDir().mkpath(UserSettingsFolder);
    panelPicture.reset();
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

void TProgram::ShowStartWindows(const QString &picture)
{
    formAbout->exec();
    formMDI->show();
    if (picture.isEmpty())
        return;
    // The picture goes into the history, so the settings must have been read first; the start-up
    // timer stops just before it reads them.
    while (formMDI->InitTimer->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    formMDI->OpenPictureFile(picture);
}

int TProgram::Run(const QString &picture)
{
    ShowStartWindows(picture);
    return QApplication::exec();
}
