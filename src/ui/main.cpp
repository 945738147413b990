#include "program.h"
#include "qt_dialogs.h"
#include "skribly_application.h"

int main(int argc, char **argv)
{
    TSkriblyApplication app(argc, argv);
    TQtDialogs dialogs;
    app.SetErrorDisplay(&dialogs);
    TProgram program(dialogs, QCoreApplication::applicationFilePath());
    return program.Run();
}
