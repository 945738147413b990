#pragma once

#include <QString>
#include <functional>
#include <optional>

// What decides where an installed program keeps its settings: the user's folders and a way to
// ask whether a file exists. Tests describe a machine without touching the real one.
struct TSettingsEnvironment {
    QString ConfigHome; // $XDG_CONFIG_HOME, empty when unset
    QString Home;
    std::function<bool(const QString &path)> Exists;

    static TSettingsEnvironment System();
};

// The folder for the settings file of the program at programPath when that program is installed
// and has no settings file beside it; nothing when the file lies beside the program, as it does
// for a build tree or an unpacked folder.
std::optional<QString> InstalledSettingsFolder(const QString &programPath, const TSettingsEnvironment &environment);
