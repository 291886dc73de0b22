/*
 * Entry point of the command-line program. It sets the application's name and version, parses the
 * arguments into CliOptions and hands them to runCli. An out-of-memory failure during the run
 * becomes one line on standard error and the failure status.
 */
#include "clioptions.h"
#include "clirunner.h"
#include "quenvarversion.h"

#include <QCoreApplication>

#include <cstdio>
#include <new>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenvar-cli"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(QuenvarVersion));

    const Quenvar::CliOptions options =
        Quenvar::parseCliOptions(Quenvar::programArguments(argc, argv));
    // When answerCommandLine returns an exit code for the parsed action, the program ends here,
    // before any input is read or output opened.
    if (const std::optional<int> exitCode = Quenvar::answerCommandLine(
            "quenvar-cli", options.action, options.helpText, options.usageError))
        return *exitCode;
    try {
        return Quenvar::runCli(options);
    } catch (const std::bad_alloc &) {
        // A page beyond what this process may hold.
        std::fputs("quenvar-cli: out of memory\n", stderr);
        return Quenvar::ExitFailure;
    }
}
