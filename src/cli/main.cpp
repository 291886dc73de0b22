#include "clioptions.h"
#include "clirunner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenvar-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENVAR_VERSION));

    const Quenvar::CliOptions options = Quenvar::parseCliOptions(QCoreApplication::arguments());
    switch (options.action) {
    case Quenvar::CliOptions::Action::Help:
        std::fputs(options.helpText.toLocal8Bit().constData(), stdout);
        return Quenvar::ExitOk;
    case Quenvar::CliOptions::Action::Version:
        std::printf("quenvar-cli %s\n", QUENVAR_VERSION);
        return Quenvar::ExitOk;
    case Quenvar::CliOptions::Action::UsageError:
        std::fprintf(stderr, "quenvar-cli: %s\n\n%s", options.usageError.toLocal8Bit().constData(),
                     options.helpText.toLocal8Bit().constData());
        return Quenvar::ExitUsage;
    case Quenvar::CliOptions::Action::Run:
        break;
    }
    return Quenvar::runCli(options);
}
