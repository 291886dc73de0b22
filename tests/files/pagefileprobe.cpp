// Writes a page file the ways the program does, and asks what Save asks, so that a test can have
// another user do it:
//   quenvar_page_file_probe copy SOURCE TARGET   copies a page as Save does
//   quenvar_page_file_probe write TARGET WORD    writes the page of one word as the page writer
//   does
//   quenvar_page_file_probe exists PATH          prints FileExists's answer, true or false
// Exits 0 when written or answered, 1 with the reason on standard error when not written, 2 on a
// wrong call.

#include "files/pagefile.h"
#include "files/resultsaving.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Quenvar;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == u"exists") {
        std::puts(FileExists(arguments[2]) ? "true" : "false");
        return 0;
    }
    if (arguments.size() != 4) {
        std::fputs("usage: quenvar_page_file_probe copy SOURCE TARGET | write TARGET WORD | exists "
                   "PATH\n",
                   stderr);
        return 2;
    }
    WriteResult result;
    if (arguments[1] == u"copy") {
        result = copyPage(arguments[2], arguments[3]);
    } else if (arguments[1] == u"write") {
        result = writePageFile(arguments[2], WordListSource({arguments[3]}), PageSettings());
    } else {
        std::fputs("quenvar_page_file_probe: unknown command\n", stderr);
        return 2;
    }
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    return 0;
}
