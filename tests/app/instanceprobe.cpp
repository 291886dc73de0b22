// One instance of the program driven through standard input, so that a test can run several at
// once: "run TEXT" types TEXT and clicks "Run" (answers "page PATH"), "exit" chooses "Exit",
// "close" closes the main window, "about" opens the About window, "end" ends the event loop
// without closing any window, as the end of the desktop session does. "load URL" loads URL in the
// result window's view (answers "loaded" or "failed" when the load ends), "messages" answers the
// number of message boxes shown and the last one's text, "text" answers Text1's text.
// "hold end" makes taking the windows down wait for ever, as a web engine thread stuck on a file
// would. "--keep-sandbox" leaves the web view's sandbox as the environment says.
#include "app/endwatch.h"
#include "app/modul1.h"
#include "dialogs/filechooser.h"
#include "guitestmain.h"
#include "scripteddialogs.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/screenreaderaccess.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    prepareGuiTest();
    Quenvar::ScreenReaderAccess::enable(); // as the program does
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--keep-sandbox") == 0)
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
    QApplication app(argc, argv);
    activateShownWindowsOnWayland(app);
    Quenvar::Modul1 modul1;
    ScriptedFileDialog fileDialog;
    ScriptedMessageBoxes messages;
    Quenvar::FileChooser chooser(modul1.fileDialogRecord, fileDialog);
    Quenvar::Form1 form(chooser, messages, modul1.temporaryPage);
    form.show();

    const auto answer = [](const QByteArray &line) {
        std::fputs(line.constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &form, [&] {
        char buffer[4096];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (size <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QByteArray &line : QByteArray(buffer, size).trimmed().split('\n')) {
            if (line.startsWith("run ")) {
                form.findChild<QPlainTextEdit *>(QStringLiteral("Text1"))
                    ->setPlainText(QString::fromUtf8(line.mid(4)));
                form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
                answer("page " + modul1.temporaryPage.path().toUtf8());
            } else if (line == "exit") {
                form.findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
            } else if (line == "close") {
                form.close();
            } else if (line == "about") {
                form.findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
                answer("about");
            } else if (line.startsWith("load ")) {
                Quenvar::Form2 *result = form.resultWindow().window();
                if (!result) {
                    answer("no window");
                    continue;
                }
                QWebEngineView *view = result->webView();
                auto *connection = new QMetaObject::Connection;
                *connection =
                    QObject::connect(view, &QWebEngineView::loadFinished, view, [=](bool ok) {
                        QObject::disconnect(*connection);
                        delete connection;
                        answer(ok ? "loaded" : "failed");
                    });
                view->load(QUrl(QString::fromUtf8(line.mid(5))));
            } else if (line == "messages") {
                answer(QByteArray::number(messages.shown.size()) + ' '
                       + (messages.shown.isEmpty() ? QByteArray()
                                                   : messages.shown.last().text.toUtf8())
                             .replace('\r', ' ')
                             .replace('\n', ' '));
            } else if (line == "text") {
                answer(form.findChild<QPlainTextEdit *>(QStringLiteral("Text1"))
                           ->toPlainText()
                           .toUtf8());
            } else if (line == "hold end") {
                // Destroyed with the main window, after the event loop: it never returns.
                auto *holder = new QObject(&form);
                QObject::connect(holder, &QObject::destroyed, [] {
                    for (;;)
                        ::pause();
                });
                answer("holding");
            } else if (line == "end") {
                QCoreApplication::exit(0);
            }
        }
    });
    answer("ready");
    const int exitCode = app.exec();
    Quenvar::EndWatch::start(exitCode); // as the program does
    return exitCode;
}
