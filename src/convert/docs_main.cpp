// Writes the converter's manual page or one of its shell completions, all from the table behind --help,
// so that the installed documents always list the options the program has.

#include "option_table.h"

#include <cstdio>
#include <cstring>
#include <utility>

int main(int argc, char **argv)
{
    const std::pair<const char *, QString (*)()> documents[] = {
        {"man", ConvertManPage}, {"bash", ConvertBashCompletion}, {"zsh", ConvertZshCompletion},
        {"fish", ConvertFishCompletion}};
    for (const auto &[name, write] : documents)
        if (argc == 2 && std::strcmp(argv[1], name) == 0) {
            std::fputs(write().toUtf8().constData(), stdout);
            return 0;
        }
    std::fputs("usage: skribly-convert-docs man|bash|zsh|fish\n", stderr);
    return 2;
}
