// Times the desktop program's own chain: start to main window shown, "Run" to the page on disk
// and to the page loaded in the result window, and peak memory of the program and its web view
// processes. Prints one markdown table row per measurement.
#include "dialogs/filechooser.h"
#include "dialogs/qtfiledialog.h"
#include "dialogs/qtmessageboxes.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

// Milliseconds since this process started, read from the kernel's own record.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (fields.size() < 22 || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const double startSeconds = fields[21].toDouble() / double(sysconf(_SC_CLK_TCK));
    const double nowSeconds = uptime.readAll().split(' ').front().toDouble();
    return (nowSeconds - startSeconds) * 1000.0;
}

// Peak resident memory in MB of a process, from /proc.
double peakMegabytes(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Peak memory of the web view's helper processes, which are this process's descendants.
double webViewPeakMegabytes()
{
    double total = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid == self || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray command = cmdline.readAll();
        if (command.contains("QtWebEngineProcess") && command.contains("--type="))
            total += peakMegabytes(pid);
    }
    return total;
}

QString words(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("word%1").arg(i);
        if (i + 1 < count)
            text += QLatin1Char('\n');
    }
    return text;
}

void row(const char *what, double value, const char *unit, const char *target)
{
    std::printf("| %s | %.1f %s | %s |\n", what, value, unit, target);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Quenvar::FileDialogRecord record;
    Quenvar::QtFileDialog fileDialog;
    Quenvar::QtMessageBoxes messages;
    Quenvar::FileChooser chooser(record, fileDialog);
    const QString pagePath = dir.filePath(QStringLiteral("temp.html"));
    Quenvar::Form1 form1(chooser, messages, pagePath);
    form1.show();
    if (!QTest::qWaitForWindowExposed(&form1))
        return 1;
    std::printf("| measurement | result | target |\n|---|---|---|\n");
    row("start to main window shown", msSinceProcessStart(), "ms", "0.5 s");

    auto *text1 = form1.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    auto *run = form1.findChild<QPushButton *>(QStringLiteral("Command1"));
    const auto timeRun = [&](int count, const char *diskLabel, const char *loadLabel,
                             const char *diskTarget, const char *loadTarget) {
        text1->setPlainText(words(count));
        Quenvar::Form2 *open = form1.resultWindow().window();
        bool loaded = false;
        QMetaObject::Connection connection;
        if (open) {
            connection = QObject::connect(open->webView(), &QWebEngineView::loadFinished,
                                          [&loaded] { loaded = true; });
        }
        QElapsedTimer timer;
        timer.start();
        run->click(); // returns once the page is on disk and handed to the result window
        const double onDisk = timer.nsecsElapsed() / 1e6;
        if (!open) {
            connection =
                QObject::connect(form1.resultWindow().window()->webView(),
                                 &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
        }
        if (!QTest::qWaitFor([&loaded] { return loaded; }, 60000))
            qFatal("the result window did not load the page within a minute");
        const double shown = timer.nsecsElapsed() / 1e6;
        QObject::disconnect(connection);
        row(diskLabel, onDisk, "ms", diskTarget);
        row(loadLabel, shown, "ms", loadTarget);
    };
    timeRun(1000, "first Run, 1,000 words: page on disk", "first Run, 1,000 words: page loaded", "",
            "");
    timeRun(1000, "later Run, 1,000 words: page on disk", "later Run, 1,000 words: page loaded", "",
            "0.5 s");
    timeRun(10, "later Run, 10 words: page on disk", "later Run, 10 words: page loaded", "", "");
    timeRun(100000, "Run, 100,000 words: page on disk", "Run, 100,000 words: page loaded", "0.2 s",
            "");
    row("peak memory, program", peakMegabytes(QStringLiteral("self")), "MB", "");
    row("peak memory, web view processes (sum)", webViewPeakMegabytes(), "MB", "");
    return 0;
}
