// Times the desktop program's own chain: start to main window shown, "Run" to the page on disk,
// to the page's first paint in the result window and to the page loaded, peak memory of the
// program and its web view processes, and a long line pasted into the text box. Prints one
// markdown table row per measurement.
// Every wait is on the web view's signals: a wait that sleeps between passes of the event loop
// delays each of the posted tasks a navigation is made of, and measures itself.
#include "core/splitwords.h"
#include "dialogs/filechooser.h"
#include "dialogs/qtfiledialog.h"
#include "dialogs/qtmessageboxes.h"
#include "files/makepage.h"
#include "files/temporarypage.h"
#include "files/textloading.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/textboxtext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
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

void textRow(const std::string &what, const std::string &result, const char *target)
{
    std::printf("| %s | %s | %s |\n", what.c_str(), result.c_str(), target);
    std::fflush(stdout);
}

// What one click on "Run" cost, on the clock of the click.
struct RunTimes
{
    double clickReturned = -1; // the click's handler returned
    double ready = -1;         // the page on disk and handed to the result window
    double shown = -1;         // the page's first contentful paint
    double loaded = -1;        // the view's loadFinished
    double longestGap = 0;     // the longest the main thread answered no timer, click to loaded
    double aboutAnswered = -1; // an About asked for during the run, from asking to shown
    bool busySeen = false;     // the cursor was busy at a tick while the run held the window
    bool busyAfter = false;    // the cursor was still busy once the page was loaded
};

bool cursorBusy(const QWidget &window)
{
    const QCursor *override = QApplication::overrideCursor();
    const Qt::CursorShape shape = override ? override->shape() : window.cursor().shape();
    return shape == Qt::WaitCursor || shape == Qt::BusyCursor;
}

// Clicks "Run" and follows it to the page loaded: a timer on the main thread ticks every 5 ms, so
// a thread that is held shows as a long gap between ticks; aboutAfterMs >= 0 asks for the About
// window that long after the click, as a user who waits would.
RunTimes clickRun(Quenvar::Form1 &form1, QPushButton &run, int aboutAfterMs = -1)
{
    RunTimes times;
    Quenvar::Form2 *open = form1.resultWindow().window();
    std::unique_ptr<QSignalSpy> loaded;
    if (open)
        loaded = std::make_unique<QSignalSpy>(open->webView(), &QWebEngineView::loadFinished);
    bool ready = false;
    QElapsedTimer clock;
    const auto connection = QObject::connect(&form1, &Quenvar::Form1::runFinished, &form1, [&] {
        ready = true;
        times.ready = clock.nsecsElapsed() / 1e6;
    });
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    double lastTick = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        times.longestGap = std::max(times.longestGap, now - lastTick);
        lastTick = now;
        if (!ready && cursorBusy(form1))
            times.busySeen = true;
    });
    QTimer about;
    about.setSingleShot(true);
    QObject::connect(&about, &QTimer::timeout, [&] {
        const double due = double(aboutAfterMs);
        form1.findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"Form3" && window->isVisible()) {
                times.aboutAnswered = clock.nsecsElapsed() / 1e6 - due;
                // "Ok" lets the main window take input again.
                if (auto *ok = window->findChild<QPushButton *>())
                    ok->click();
            }
        }
    });
    const double clickedAt = epochMilliseconds();
    clock.start();
    ticks.start(5);
    if (aboutAfterMs >= 0)
        about.start(aboutAfterMs);
    run.click();
    times.clickReturned = clock.nsecsElapsed() / 1e6;
    if (!ready) {
        QSignalSpy finished(&form1, &Quenvar::Form1::runFinished);
        if (!ready && !finished.wait(120000))
            std::printf("| Run did not finish within 120 s | | |\n");
    }
    QObject::disconnect(connection);
    Quenvar::Form2 *shownIn = form1.resultWindow().window();
    if (!shownIn)
        return times;
    // A new window's load cannot end before the event loop runs again: the spy is in time.
    if (!loaded)
        loaded = std::make_unique<QSignalSpy>(shownIn->webView(), &QWebEngineView::loadFinished);
    if (!loaded->wait(180000))
        std::printf("| no loadFinished within 180 s | | |\n");
    times.loaded = clock.nsecsElapsed() / 1e6;
    ticks.stop();
    times.busyAfter = cursorBusy(form1);
    const double paintedAt = firstPaintEpochMilliseconds(*shownIn->webView());
    if (paintedAt >= 0)
        times.shown = paintedAt - clickedAt;
    return times;
}

std::string milliseconds(double value)
{
    if (value < 0)
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", value);
    return text;
}

// A text of short words, one a line, CR LF between them, as a user's big word list.
QByteArray shortWordLines(int lines)
{
    static const char *const stems[] = {"apple", "pear", "plum", "fig",
                                        "lime",  "kiwi", "date", "peach"};
    QByteArray text;
    text.reserve(qsizetype(lines) * 12);
    for (int i = 0; i < lines; ++i) {
        text += stems[i % 8];
        text += QByteArray::number(i % 10000);
        text += "\r\n";
    }
    return text;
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
        const RunTimes times = clickRun(form1, *run);
        const std::string what(label);
        row((what + ": page on disk").c_str(), times.ready, "ms", diskTarget);
        textRow(what + ": page shown (first paint)", milliseconds(times.shown), shownTarget);
        row((what + ": page loaded").c_str(), times.loaded, "ms", loadTarget);
        return times;
    };
    timeRun(1000, "first Run, 1,000 words", "", "0.3 s", "");
    timeRun(1000, "later Run, 1,000 words", "", "0.1 s", "0.5 s");
    timeRun(10, "later Run, 10 words", "", "", "");
    timeRun(100000, "Run, 100,000 words", "0.2 s", "0.3 s", "");

    // The big page's first paint varies from run to run: the same Run, ten times over.
    {
        const int runs = qEnvironmentVariableIntValue("BIG_PAGE_RUNS") > 0
                             ? qEnvironmentVariableIntValue("BIG_PAGE_RUNS")
                             : 10;
        int fast = 0;
        std::string shown;
        for (int i = 0; i < runs; ++i) {
            const RunTimes times = clickRun(form1, *run);
            if (times.shown >= 0 && times.shown < 300)
                ++fast;
            char one[32];
            std::snprintf(one, sizeof one, "%s%.0f", i ? ", " : "", times.shown);
            shown += one;
        }
        char result[64];
        std::snprintf(result, sizeof result, "%d of %d (ms: ", fast, runs);
        textRow("Run, 100,000 words, again and again: page shown under 0.3 s", result + shown + ")",
                "10 of 10");
    }
    row("peak memory, program", peakMegabytes(QStringLiteral("self")), "MB", "");
    row("peak memory, web view processes (sum)", webViewPeakMegabytes(), "MB", "");

    // A big word list loaded with "Load": where its Run's time goes, and whether the window
    // answers meanwhile. After the memory figures, which it would swamp.
    if (!qEnvironmentVariableIsSet("NO_BIG_TEXT")) {
        const int lines = 2'600'000;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        QFile big(path);
        if (!big.open(QIODevice::WriteOnly) || big.write(shortWordLines(lines)) < 0)
            return 1;
        big.close();
        const std::string size = std::to_string(QFileInfo(path).size() / 1000000) + " MB, "
                                 + std::to_string(lines / 1000) + ",000 lines";
        QElapsedTimer loading;
        loading.start();
        QSignalSpy loadFinished(&form1, &Quenvar::Form1::loadFinished);
        form1.openText(path);
        text1->viewport()->repaint();
        row(("big text (" + size + "): Load to the box painted with its start").c_str(),
            loading.nsecsElapsed() / 1e6, "ms", "0.2 s");
        // The rest goes in from the event loop; the window answers meanwhile.
        if (form1.isLoading() && loadFinished.isEmpty() && !loadFinished.wait(600'000))
            return 1;
        row("big text: Load to the whole text in the box", loading.nsecsElapsed() / 1e6, "ms", "");

        const RunTimes times = clickRun(form1, *run, 200);
        textRow("big text: Run's click returned", milliseconds(times.clickReturned), "");
        textRow("big text: page on disk and handed to the view", milliseconds(times.ready), "");
        textRow("big text: page shown (first paint)", milliseconds(times.shown), "3 s");
        textRow("big text: page loaded", milliseconds(times.loaded), "");
        textRow("big text: longest the main thread answered nothing, click to loaded",
                milliseconds(times.longestGap), "0.2 s");
        textRow("big text: About asked 0.2 s after the click, shown after",
                milliseconds(times.aboutAnswered), "0.2 s");
        textRow("big text: cursor busy while Run holds the window", times.busySeen ? "yes" : "no",
                "yes");
        textRow("big text: cursor busy once the page is loaded", times.busyAfter ? "yes" : "no",
                "no");

        // The same chain by hand, step by step, to see where the time goes.
        QElapsedTimer step;
        step.start();
        const QString text = Quenvar::textBoxText(*text1);
        row("big text, by step: the box's text read", step.nsecsElapsed() / 1e6, "ms", "");
        step.restart();
        const QStringList list = Quenvar::SplitWords(text, form1.divider());
        row("big text, by step: SplitWords", step.nsecsElapsed() / 1e6, "ms", "");
        step.restart();
        const Quenvar::WriteResult written = Quenvar::MakePage(
            list, form1.pageSettings(), dir.filePath(QStringLiteral("by-step.html")));
        row("big text, by step: MakePage", step.nsecsElapsed() / 1e6, "ms", "");
        textRow(
            "big text, by step: page size",
            std::to_string(QFileInfo(dir.filePath(QStringLiteral("by-step.html"))).size() / 1000000)
                + " MB" + (written.ok() ? "" : " (not written)"),
            "");
        text1->clear();
    }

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
