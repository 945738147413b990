// Writes the converter's manual page or its bash completion, both from the table behind --help,
// so that the installed documents always list the options the program has.

#include "option_table.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "man") == 0) {
        std::fputs(ConvertManPage().toUtf8().constData(), stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "bash") == 0) {
        std::fputs(ConvertBashCompletion().toUtf8().constData(), stdout);
        return 0;
    }
    std::fputs("usage: skribly-convert-docs man|bash\n", stderr);
    return 2;
}
