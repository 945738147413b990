#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// What a value of an option is, for the shell to complete it.
enum class TValueKind { None, Free, File, Directory, Words };

// One entry of the converter's documentation: how it is written, what it does, and the option
// names it stands for (an entry may document two options together).
struct TOptionDoc {
    QString Synopsis;
    QString Text;
    QStringList Names;
    TValueKind Value = TValueKind::None;
    QStringList Words; // the values a Words option takes
};

struct TOptionGroup {
    QString Title;
    std::vector<TOptionDoc> Options;
    QString Note; // a paragraph after the group's options, or empty
};

// The one table that --help, the manual page and the shell completions are all written from.
const std::vector<TOptionGroup> &ConvertOptionGroups();

QString ConvertHelpText();
QString ConvertManPage();
QString ConvertBashCompletion();
QString ConvertZshCompletion();
QString ConvertFishCompletion();
