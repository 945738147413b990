#include "settings_location.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString SettingsFileName = QStringLiteral("Skribly.cfg");

// Folders that hold what a package manager or an administrator installed; nothing the program
// writes belongs there, whoever runs it.
bool IsSystemFolder(const QString &folder)
{
    static const QString roots[] = {QStringLiteral("/usr/"), QStringLiteral("/opt/"), QStringLiteral("/snap/"),
                                    QStringLiteral("/app/")};
    const QString path = folder + u'/';
    if (path == u"/bin/" || path == u"/sbin/")
        return true;
    for (const QString &root : roots)
        if (path.startsWith(root))
            return true;
    return false;
}

// `cmake --install` to any prefix puts the program in PREFIX/bin and its desktop entry in
// PREFIX/share/applications; a build tree or an unpacked folder has no such sibling.
bool IsInstalledLayout(const QString &folder, const TSettingsEnvironment &environment)
{
    return QFileInfo(folder).fileName() == u"bin"
        && environment.Exists(folder + QStringLiteral("/../share/applications/skribly.desktop"));
}

QString UserConfigFolder(const TSettingsEnvironment &environment)
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const QString base = QDir::isAbsolutePath(environment.ConfigHome)
                             ? environment.ConfigHome
                             : environment.Home + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/Skribly"));
}

} // namespace

TSettingsEnvironment TSettingsEnvironment::System()
{
    return {qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath(),
            [](const QString &path) { return QFileInfo::exists(path); }};
}

std::optional<QString> InstalledSettingsFolder(const QString &programPath, const TSettingsEnvironment &environment)
{
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(QFileInfo(programPath).path()));
    if (IsSystemFolder(folder))
        return UserConfigFolder(environment);
    if (environment.Exists(folder + u'/' + SettingsFileName) || !IsInstalledLayout(folder, environment))
        return std::nullopt;
    return UserConfigFolder(environment);
}
