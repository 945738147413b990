#include "program.h"
#include "qt_dialogs.h"
#include "skribly_application.h"

#include <QCommandLineParser>

namespace {

// The picture to open at start, as a file manager or a shell hands it over; an unknown option
// ends the program with a message before any window opens.
QString PictureFromCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Turns a picture into text art."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("A picture to load at start."),
                                 QStringLiteral("[picture]"));
    parser.process(app);
    return parser.positionalArguments().value(0);
}

} // namespace

int main(int argc, char **argv)
{
    TSkriblyApplication app(argc, argv);
    const QString picture = PictureFromCommandLine(app);
    TQtDialogs dialogs;
    app.SetErrorDisplay(&dialogs);
    TProgram program(dialogs, QCoreApplication::applicationFilePath());
    return program.Run(picture);
}
