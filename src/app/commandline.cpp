#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace Quenvar {

namespace {

constexpr int ExitUsage = 2;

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
    if (!files.isEmpty())
        m_file = QFileInfo(files.front()).absoluteFilePath();
}

std::optional<int> CommandLine::answerEarly(int argc, char *argv[])
{
    const QCoreApplication early(argc, argv);
    const CommandLine commandLine(QCoreApplication::arguments());
    if (commandLine.action() != Action::Help && commandLine.action() != Action::Version)
        return std::nullopt;
    return commandLine.answer();
}

std::optional<int> CommandLine::answer() const
{
    switch (m_action) {
    case Action::Start:
        return std::nullopt;
    case Action::Help:
        std::fputs(m_helpText.toLocal8Bit().constData(), stdout);
        return 0;
    case Action::Version:
        std::printf("quenvar %s\n", QUENVAR_VERSION);
        return 0;
    case Action::UsageError:
        std::fprintf(stderr, "quenvar: %s\n\n%s", m_error.toLocal8Bit().constData(),
                     m_helpText.toLocal8Bit().constData());
        return ExitUsage;
    }
    return std::nullopt;
}

} // namespace Quenvar
