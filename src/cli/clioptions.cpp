/*
 * Turns the command-line tool's arguments into a CliOptions. The result is a help or version
 * request, a usage error with its message, or page settings with input, pattern and output paths.
 * Checks run in a fixed order: parsing first, then help, version, text validity of the values, the
 * number of files, divider, both cases, and whether the two pattern options are used together. The
 * first check that fails decides the result, and the help text is carried in every case. The two
 * small lookups map the option words to their enums exactly and case-sensitively, so "Upper" is an
 * unknown name.
 */
#include "clioptions.h"

#include "core/systemtext.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <optional>

namespace Quenvar {

namespace {

std::optional<CaseChoice> caseChoiceNamed(const QString &name)
{
    if (name == u"keep")
        return CaseChoice::Keep;
    if (name == u"upper")
        return CaseChoice::Upper;
    if (name == u"lower")
        return CaseChoice::Lower;
    return std::nullopt;
}

std::optional<DividerChoice> dividerChoiceNamed(const QString &name)
{
    if (name == u"enter")
        return DividerChoice::Enter;
    if (name == u"space")
        return DividerChoice::Space;
    if (name == u"other")
        return DividerChoice::Another;
    return std::nullopt;
}

// Takes the options by value, so the help text already stored stays in the error result.
CliOptions usageError(CliOptions options, const QString &message)
{
    options.action = CliOptions::Action::UsageError;
    options.usageError = message;
    return options;
}

} // namespace

CliOptions parseCliOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes an HTML page with one hyperlink for every word of a text."));
    // QCommandLineParser's help option also answers --help-all, which is handled together with
    // --help below.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption divider(
        QStringLiteral("divider"),
        QStringLiteral("Where the text divides into words: enter (line breaks), space (single "
                       "blanks) or other (--divider-text). Default: enter."),
        QStringLiteral("enter|space|other"), QStringLiteral("enter"));
    const QCommandLineOption dividerText(
        QStringLiteral("divider-text"),
        QStringLiteral("The divider used with --divider other. A line break in it (LF, CR LF "
                       "or CR) matches every kind of line break in the text."),
        QStringLiteral("TEXT"));
    const QCommandLineOption path(QStringLiteral("path"),
                                  QStringLiteral("Put in front of every word in the link."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption type(QStringLiteral("type"),
                                  QStringLiteral("File type put behind every word in the link, "
                                                 "after a dot. Default: html."),
                                  QStringLiteral("TEXT"), QStringLiteral("html"));
    const QCommandLineOption target(QStringLiteral("target"),
                                    QStringLiteral("Target frame of every link (none if empty)."),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption linkCase(
        QStringLiteral("link-case"),
        QStringLiteral("Letter case of the whole link. Default: keep."),
        QStringLiteral("keep|upper|lower"), QStringLiteral("keep"));
    const QCommandLineOption wordCase(
        QStringLiteral("word-case"),
        QStringLiteral("Letter case of the visible word. Default: keep."),
        QStringLiteral("keep|upper|lower"), QStringLiteral("keep"));
    const QCommandLineOption keepChars(
        QStringLiteral("keep-chars"),
        QStringLiteral("Keep the characters \\ / : * ? \" < > | (removed by default)."));
    const QCommandLineOption keepEmpty(
        QStringLiteral("keep-empty"), QStringLiteral("Write a link for empty words too (skipped by "
                                                     "default)."));
    const QCommandLineOption pattern(
        QStringLiteral("pattern"),
        QStringLiteral("Write this HTML once per word instead of the link and <br>; every *href* "
                       "in it stands for the link."),
        QStringLiteral("TEXT"));
    const QCommandLineOption patternFile(
        QStringLiteral("pattern-file"),
        QStringLiteral("Like --pattern, the pattern read from FILE."), QStringLiteral("FILE"));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write the page to FILE, replaced only when the page is complete; a "
                       "device or pipe is written in place. - or none: standard output."),
        QStringLiteral("FILE"));
    parser.addOptions({divider, dividerText, path, type, target, linkCase, wordCase, keepChars,
                       keepEmpty, pattern, patternFile, output});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The text to split; - or none: standard input."),
                                 QStringLiteral("[FILE]"));

    CliOptions options;
    // Taken before parsing so that a usage error can still show the help.
    options.helpText = parser.helpText();
    // A parse failure, such as an unknown option or a missing value, wins even over --help:
    // "--bogus --help" is a usage error.
    if (!parser.parse(arguments))
        return usageError(options, parser.errorText());
    // --help-all would add Qt's own options, of which a program without windows has none.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        options.action = CliOptions::Action::Help;
        return options;
    }
    if (parser.isSet(version)) {
        options.action = CliOptions::Action::Version;
        return options;
    }

    // A file is opened by the bytes it was named with; other values are written into the page,
    // and a name to write is handed to the file system as text.
    for (const QCommandLineOption *option :
         {&divider, &dividerText, &path, &type, &target, &linkCase, &wordCase, &pattern, &output}) {
        // Options with a default give that default when unset, so "enter", "keep" and "html" are
        // checked as well.
        const QString value = parser.value(*option);
        if (!isArgumentText(value))
            return usageError(
                options, QStringLiteral("The value of --%1, '%2', is not valid text in the system "
                                        "encoding.")
                             .arg(option->names().constLast(), value));
    }

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(options, QStringLiteral("Only one input file may be given."));
    if (!files.isEmpty())
        options.inputPath = files.front();

    const auto dividerChoice = dividerChoiceNamed(parser.value(divider));
    if (!dividerChoice)
        return usageError(options,
                          QStringLiteral("Unknown divider '%1'.").arg(parser.value(divider)));
    // The divider text is passed on whatever the choice is; dividerFor decides what it means for
    // enter and space.
    options.divider = dividerFor(*dividerChoice, parser.value(dividerText));

    const auto link = caseChoiceNamed(parser.value(linkCase));
    if (!link)
        return usageError(options,
                          QStringLiteral("Unknown link case '%1'.").arg(parser.value(linkCase)));
    const auto word = caseChoiceNamed(parser.value(wordCase));
    if (!word)
        return usageError(options,
                          QStringLiteral("Unknown word case '%1'.").arg(parser.value(wordCase)));

    // Having both options set is rejected even when one of them has an empty value.
    if (parser.isSet(pattern) && parser.isSet(patternFile))
        return usageError(options,
                          QStringLiteral("--pattern and --pattern-file exclude each other."));

    PageSettings &settings = options.settings;
    // Both are on by default and switched off by their keep flags, so no flag removes the nine
    // characters and skips empty words.
    settings.StripChars = !parser.isSet(keepChars);
    settings.SkipEmpty = !parser.isSet(keepEmpty);
    settings.LinkPath = parser.value(path);
    settings.FileType = parser.value(type);
    settings.Target = parser.value(target);
    settings.LinkCase = *link;
    settings.WordCase = *word;
    // With --pattern-file, Pattern takes the unset --pattern's empty value and patternPath names
    // the file that holds the pattern.
    settings.UsePattern = parser.isSet(pattern) || parser.isSet(patternFile);
    settings.Pattern = withCrLfLineBreaks(parser.value(pattern));
    options.patternPath = parser.value(patternFile);
    // "-" is standard output, as for the input; an empty name is a mistake, not a choice.
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return usageError(options, QStringLiteral("The output file name is empty."));
    // "-o -" leaves outputPath as it is, as when -o is not given at all; both mean standard
    // output.
    if (parser.value(output) != u"-")
        options.outputPath = parser.value(output);
    return options;
}

} // namespace Quenvar
