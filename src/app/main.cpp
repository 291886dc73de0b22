#include "commandline.h"
#include "dialogs/filechooser.h"
#include "dialogs/qtfiledialog.h"
#include "dialogs/qtmessageboxes.h"
#include "endwatch.h"
#include "modul1.h"
#include "quenvarversion.h"
#include "ui/form1.h"
#include "ui/screenreaderaccess.h"
#include "ui/sizedicon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Answered before the application object, which needs a display.
    const Quenvar::CommandLine commandLine(Quenvar::programArguments(argc, argv));
    if (const std::optional<int> exitCode = commandLine.answer())
        return *exitCode;
    // The web view shares its OpenGL context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Quenvar::ScreenReaderAccess::enable();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quenvar"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(QuenvarVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENVAR_APP_ID));
    QApplication::setWindowIcon(Quenvar::sizedIcon(QStringLiteral("quenvar")));

    Quenvar::Modul1 modul1;
    Quenvar::QtFileDialog fileDialog;
    Quenvar::QtMessageBoxes messageBoxes;
    Quenvar::FileChooser fileChooser(modul1.fileDialogRecord, fileDialog);

    Quenvar::Form1 form1(fileChooser, messageBoxes, modul1.temporaryPage);
    form1.show();
    if (!commandLine.file().isEmpty()) {
        // Once the window is up, so that a message about the file stands over it.
        QMetaObject::invokeMethod(
            &form1, [&form1, &commandLine] { form1.openText(commandLine.file()); },
            Qt::QueuedConnection);
    }
    const int exitCode = app.exec();
    // The page is gone by now; the windows follow, unless the web engine holds them up.
    Quenvar::EndWatch::start(exitCode);
    return exitCode;
}
