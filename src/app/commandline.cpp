#include "commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace Quenvar {

namespace {

// The options that the windows' application object and its platforms take out of the arguments.
const char *const ToolkitOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "visual",
    "qmljsdebugger",
};
const char *const ToolkitFlags[] = {
    "reverse", "testability", "widgetcount", "sync", "nograb", "dograb",
};

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-reverse" and the toolkit's other one-dash options are words, not bundles of letters
    // that could hold a "-v".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Turns a list of words into an HTML page of hyperlinks."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({help, version});
    for (const char *name : ToolkitOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : ToolkitFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A text file to start with in the text box, loaded as \"Load\" does."),
        QStringLiteral("[FILE]"));
    m_helpText = parser.helpText();

    const bool parsed = parser.parse(arguments);
    // Asked for help among mistakes, the help is the answer.
    if (parser.isSet(help)) {
        m_action = Action::Help;
        return;
    }
    if (parser.isSet(version)) {
        m_action = Action::Version;
        return;
    }
    if (!parsed) {
        m_action = Action::UsageError;
        m_error = parser.errorText();
        return;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        m_action = Action::UsageError;
        m_error = QStringLiteral("Only one file may be given.");
        return;
    }
    if (files.isEmpty())
        return;
    // The file is loaded as the load dialog's answer is, by a name that is text.
    if (!isArgumentText(files.front())) {
        m_action = Action::UsageError;
        m_error = QStringLiteral("The file name '%1' is not valid text in the system encoding.")
                      .arg(files.front());
        return;
    }
    m_file = QFileInfo(files.front()).absoluteFilePath();
}

std::optional<int> CommandLine::answer() const
{
    return answerCommandLine("quenvar", m_action, m_helpText, m_error);
}

} // namespace Quenvar
