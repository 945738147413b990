/*
 * Checks which folder InstalledSettingsFolder names for a program path: one in the user's config
 * folder, or no value when the settings do not belong there. Machine makes up the home folder, the
 * config home and the files that exist, so the answers do not depend on the disk of the machine
 * that runs the tests.
 */
#include "settings_location.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct LocationCase {
    const char *Name;
    QString ProgramPath;
    QStringList ExistingFiles;
    std::optional<QString> Expected;
};

TSettingsEnvironment Machine(const QStringList &existingFiles, const QString &configHome = {})
{
    const QSet<QString> files(existingFiles.begin(), existingFiles.end());
    // The lambda holds its own copy of the set, as it is called after this function has returned.
    // Paths are cleaned before the lookup, so one asked for with "bin/../share" in it still
    // matches an entry listed without dots.
    return {configHome, u"/home/ann"_s, [files](const QString &path) { return files.contains(QDir::cleanPath(path)); }};
}

TEST(SettingsLocationTest, InstalledProgramsKeepTheirSettingsInTheUsersConfigFolder)
{
    const QString user = u"/home/ann/.config/Skribly"_s;
    const QString prefixEntry = u"/home/ann/apps/share/applications/skribly.desktop"_s;
    // A desktop entry counts only for a program in the bin folder of the same prefix, and a
    // Skribly.cfg beside the program overrules it there. System folders are matched by whole path
    // parts, so /usr2 is not taken for /usr.
    const LocationCase cases[] = {
        {"build tree", u"/work/skribly/build/src/ui/skribly"_s, {}, std::nullopt},
        {"unpacked folder", u"/home/ann/skribly-1.0/skribly"_s, {}, std::nullopt},
        {"bin folder of no installation", u"/home/ann/tools/bin/skribly"_s, {}, std::nullopt},
        {"installed to a prefix", u"/home/ann/apps/bin/skribly"_s, {prefixEntry}, user},
        {"installed, with settings already beside it", u"/home/ann/apps/bin/skribly"_s,
         {prefixEntry, u"/home/ann/apps/bin/Skribly.cfg"_s}, std::nullopt},
        {"desktop entry beside a folder not named bin", u"/home/ann/apps/lib/skribly"_s, {prefixEntry}, std::nullopt},
        {"/usr/bin", u"/usr/bin/skribly"_s, {}, user},
        {"/usr/local/bin", u"/usr/local/bin/skribly"_s, {}, user},
        {"/opt", u"/opt/skribly/skribly"_s, {}, user},
        {"/bin", u"/bin/skribly"_s, {}, user},
        // Settings left in a system folder by an earlier run as root are not written again.
        {"/usr/local/bin with settings beside it", u"/usr/local/bin/skribly"_s,
         {u"/usr/local/bin/Skribly.cfg"_s}, user},
        {"a folder merely named like a system one", u"/usr2/bin/skribly"_s, {}, std::nullopt},
        {"path with dots into a prefix", u"/home/ann/apps/lib/../bin/skribly"_s, {prefixEntry}, user},
    };
    for (const LocationCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(InstalledSettingsFolder(c.ProgramPath, Machine(c.ExistingFiles)), c.Expected);
    }
}

TEST(SettingsLocationTest, XdgConfigHomeIsUsedOnlyWhenAbsolute)
{
    EXPECT_EQ(InstalledSettingsFolder(u"/usr/bin/skribly"_s, Machine({}, u"/data/conf/"_s)), u"/data/conf/Skribly"_s);
    // A relative path would depend on the working directory, so it is passed over for the default
    // below the home folder.
    EXPECT_EQ(InstalledSettingsFolder(u"/usr/bin/skribly"_s, Machine({}, u"conf"_s)), u"/home/ann/.config/Skribly"_s);
}

} // namespace
