#include "program.h"
#include "qt_dialogs.h"
#include "skribly_application.h"
#include "translations.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

namespace {

void DescribeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Turns a picture into text art."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("A picture to load at start."),
                                 QStringLiteral("[picture]"));
}

void NameTheProgram()
{
    QCoreApplication::setApplicationVersion(QStringLiteral(SKRIBLY_VERSION));
}

// --help and --version need no window, so they are answered before the GUI starts: without a
// display, starting it would end the program. Command lines that hold more than these (Qt's own
// options among them) are left to the GUI's parser.
void AnswerWithoutWindows(int argc, char **argv)
{
    int count = argc;
    const QCoreApplication core(count, argv);
    NameTheProgram();
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    if (!parser.parse(core.arguments()))
        return;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version")))
        parser.process(core); // prints, and exits with 0
}

// The picture to open at start, as a file manager or a shell hands it over; an unknown option
// ends the program with a message before any window opens.
QString PictureFromCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(app);
    return parser.positionalArguments().value(0);
}

// Qt ends a program whose platform cannot start with several lines about plugins, then an
// abort. What a person needs to know is one line: there is no display to show the windows on.
// Qt's other notes from the start are kept until it is known to have started, then passed on.
class TDisplayCheck {
public:
    TDisplayCheck() { Previous = qInstallMessageHandler(Hold); }
    ~TDisplayCheck()
    {
        qInstallMessageHandler(Previous);
        for (const THeld &held : HeldMessages())
            qt_message_output(held.Type, QMessageLogContext(), held.Message);
        HeldMessages().clear();
    }
    TDisplayCheck(const TDisplayCheck &) = delete;
    TDisplayCheck &operator=(const TDisplayCheck &) = delete;

private:
    struct THeld {
        QtMsgType Type;
        QString Message;
    };
    static std::vector<THeld> &HeldMessages()
    {
        static std::vector<THeld> held;
        return held;
    }
    static void Hold(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtFatalMsg) {
            HeldMessages().push_back({type, message});
            return;
        }
        const bool named = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        std::fputs(named ? "skribly: cannot open the display that DISPLAY or WAYLAND_DISPLAY names\n"
                         : "skribly: no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        std::_Exit(1);
    }

    QtMessageHandler Previous = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    AnswerWithoutWindows(argc, argv);
    std::optional<TDisplayCheck> displayCheck(std::in_place);
    TSkriblyApplication app(argc, argv);
    displayCheck.reset();
    NameTheProgram();
    InstallTranslations(app, QLocale::system());
    const QString picture = PictureFromCommandLine(app);
    TQtDialogs dialogs;
    app.SetErrorDisplay(&dialogs);
    TProgram program(dialogs, QCoreApplication::applicationFilePath());
    return program.Run(picture);
}
