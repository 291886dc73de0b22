// Times the desktop program's own chain: start to main window shown, "Run" to the page on disk,
// to the page's first paint in the result window and to the page loaded, peak memory of the
// program and its web view processes, and a long line pasted into the text box. Prints one
// markdown table row per measurement.
// Every wait is on the web view's signals: a wait that sleeps between passes of the event loop
// delays each of the posted tasks a navigation is made of, and measures itself.
#include "dialogs/filechooser.h"
#include "dialogs/qtfiledialog.h"
#include "dialogs/qtmessageboxes.h"
#include "files/temporarypage.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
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

// The parent of a process, from /proc; 0 when it has ended. The name in the stat line may hold
// blanks and parentheses: the fields after it start behind its last ')'.
qint64 parentPid(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).trimmed().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Peak memory of the web view's helper processes: this program's own, its descendants, and no
// other program's that happens to run on the machine.
double webViewPeakMegabytes()
{
    QHash<qint64, qint64> parents;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 id = pid.toLongLong(&isPid);
        if (isPid)
            parents.insert(id, parentPid(pid));
    }
    const qint64 self = QCoreApplication::applicationPid();
    const auto isOurs = [&parents, self](qint64 pid) {
        // Bounded: a pid reused while walking could close a loop.
        for (int depth = 0; depth < 64 && pid > 1; ++depth) {
            pid = parents.value(pid);
            if (pid == self)
                return true;
        }
        return false;
    };
    double total = 0;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (!isOurs(it.key()))
            continue;
        const QString pid = QString::number(it.key());
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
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

double epochMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// When the page's first contentful paint happened, in milliseconds since the epoch, from the
// page's own performance entries; the program's world runs scripts even with the page's off.
// A small page loads before its first frame is painted, so this asks again until the entry is
// there: each ask is a round trip to the renderer, not a sleep, and the figure is the page's
// own timestamp, however late it is read. Negative when no paint came within the time given.
double firstPaintEpochMilliseconds(QWebEngineView &view, int timeoutMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    double result = -1;
    QEventLoop loop;
    std::function<void()> ask = [&] {
        view.page()->runJavaScript(
            QStringLiteral("(() => { const p = performance.getEntriesByName("
                           "'first-contentful-paint');"
                           " return p.length ? performance.timeOrigin + p[0].startTime : -1; })()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
                result = value.isValid() ? value.toDouble() : -1;
                if (result >= 0 || waited.elapsed() > timeoutMs)
                    loop.quit();
                else
                    ask();
            });
    };
    ask();
    loop.exec();
    return result;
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
    Quenvar::TemporaryPage page(dir.path(), dir.path());
    Quenvar::Form1 form1(chooser, messages, page);
    form1.show();
    if (!QTest::qWaitForWindowExposed(&form1))
        return 1;
    std::printf("| measurement | result | target |\n|---|---|---|\n");
    row("start to main window shown", msSinceProcessStart(), "ms", "0.5 s");

    auto *text1 = form1.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    auto *run = form1.findChild<QPushButton *>(QStringLiteral("Command1"));

    const auto timeRun = [&](int count, const char *label, const char *diskTarget,
                             const char *shownTarget, const char *loadTarget) {
        text1->setPlainText(words(count));
        Quenvar::Form2 *open = form1.resultWindow().window();
        std::unique_ptr<QSignalSpy> loaded;
        if (open)
            loaded = std::make_unique<QSignalSpy>(open->webView(), &QWebEngineView::loadFinished);
        const double clickedAt = epochMilliseconds();
        QElapsedTimer timer;
        timer.start();
        run->click(); // returns once the page is on disk and handed to the result window
        const double onDisk = timer.nsecsElapsed() / 1e6;
        QWebEngineView *view = form1.resultWindow().window()->webView();
        // A new window's load cannot end before the event loop runs again: the spy is in time.
        if (!loaded)
            loaded = std::make_unique<QSignalSpy>(view, &QWebEngineView::loadFinished);
        if (!loaded->wait(60000))
            std::printf("| %s: no loadFinished within 60 s | | |\n", label);
        const double loadedAfter = timer.nsecsElapsed() / 1e6;
        const double paintedAt = firstPaintEpochMilliseconds(*view);
        const std::string what(label);
        row((what + ": page on disk").c_str(), onDisk, "ms", diskTarget);
        if (paintedAt >= 0)
            row((what + ": page shown (first paint)").c_str(), paintedAt - clickedAt, "ms",
                shownTarget);
        else
            std::printf("| %s: page shown (first paint) | no paint entry | %s |\n", label,
                        shownTarget);
        row((what + ": page loaded").c_str(), loadedAfter, "ms", loadTarget);
    };
    timeRun(1000, "first Run, 1,000 words", "", "0.3 s", "");
    timeRun(1000, "later Run, 1,000 words", "", "0.1 s", "0.5 s");
    timeRun(10, "later Run, 10 words", "", "", "");
    timeRun(100000, "Run, 100,000 words", "0.2 s", "0.3 s", "");
    row("peak memory, program", peakMegabytes(QStringLiteral("self")), "MB", "");
    row("peak memory, web view processes (sum)", webViewPeakMegabytes(), "MB", "");

    // Last, so that the figures above stay those of the runs alone: a line without a break pasted
    // into the emptied box, to the box painted with it.
    text1->clear();
    QApplication::clipboard()->setText(QString(900'000, QLatin1Char('y')));
    text1->setFocus();
    QElapsedTimer pasted;
    pasted.start();
    QTest::keyClick(text1, Qt::Key_V, Qt::ControlModifier);
    text1->viewport()->repaint();
    row("paste 900,000 characters in one line, to the box painted", pasted.nsecsElapsed() / 1e6,
        "ms", "1 s");
    return 0;
}
