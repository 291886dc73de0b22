#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Quenvar {

// Exit statuses of both programs.
enum ExitStatus
{
    ExitOk = 0,
    ExitFailure = 1, // a file could not be read, decoded or written
    ExitUsage = 2,
};

// What a command line asks for besides the program's own work.
enum class CommandLineAction
{
    Run,
    Help,
    Version,
    UsageError,
};

// The program's arguments, its name first, each as it was given: a leading byte-order mark stays,
// and a byte that is not text in the system encoding is kept as a lone surrogate (U+DC80 to
// U+DCFF) that argumentBytes() turns back into that byte, so that a file of any name can be named.
QStringList programArguments(int argc, char *argv[]);

// Whether an argument is text: it holds no byte kept by programArguments().
bool isArgumentText(QStringView argument);

// The bytes of an argument (or of a line that holds one) as the system takes them, kept bytes
// given back as they came.
QByteArray argumentBytes(QStringView argument);

// Prints the help, the version or the usage error (with the help) as program, and gives the exit
// status; nothing for Run.
std::optional<int> answerCommandLine(const char *program, CommandLineAction action,
                                     const QString &helpText, const QString &error = {});

} // namespace Quenvar
