#pragma once

#include <QString>
#include <memory>

class TCharList;
class TConfig;
class TDialogProvider;
class TformAbout;
class TformBMP;
class TformMDI;
class TformPreferences;
class TformText;
class TPicturePanel;

// The two long-lived objects and the five windows, created and destroyed in their fixed order.
// The program file's path decides where the settings file lies: beside the program, or in the
// user's config folder for an installed one. Tests give a path in a temporary folder and a short
// about delay.
class TProgram {
public:
    TProgram(TDialogProvider &dialogs, const QString &programPath, int aboutDelayMs = 5000);
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    // The about window at start, modal; then the main window, shown, with the picture given on
    // the command line, if any, loaded into it.
    void ShowStartWindows(const QString &picture = QString());
    // ShowStartWindows, then the message loop until the main window closes.
    int Run(const QString &picture = QString());

    TDialogProvider &Dialogs;
    std::unique_ptr<TCharList> CharList;
    std::unique_ptr<TConfig> Config;
    std::unique_ptr<TformMDI> formMDI;
    std::unique_ptr<TformBMP> formBMP;
    std::unique_ptr<TformText> formText;
    std::unique_ptr<TformPreferences> formPreferences;
    std::unique_ptr<TformAbout> formAbout;
    std::unique_ptr<TPicturePanel> panelPicture;

private:
    QString UserSettingsFolder; // empty when the settings lie beside the program
};

// The running program's objects under the names the rest of the code knows them by; set while a
// TProgram exists.
extern TCharList *CharList;
extern TConfig *Config;
extern TformMDI *formMDI;
extern TformBMP *formBMP;
extern TformText *formText;
extern TformPreferences *formPreferences;
extern TformAbout *formAbout;
