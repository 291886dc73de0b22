// The windows at other scale factors. Qt reads QT_SCALE_FACTOR only before the application object
// exists, so each factor runs in a child process: this binary again, started with "--probe", which
// opens all three windows and prints their geometry in logical pixels.
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QAction>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryFile>
#include <QWebEngineView>

#include <cstdio>

using namespace Quenvar;

namespace {

// The screen is as large in logical pixels at every factor, so that a window has the same room.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

QJsonArray rectJson(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRect jsonRect(const QJsonValue &value)
{
    const QJsonArray a = value.toArray();
    return QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
}

QJsonObject windowJson(const QWidget &window)
{
    return {{QStringLiteral("geometry"), rectJson(window.geometry())},
            {QStringLiteral("frame"), rectJson(window.frameGeometry())},
            {QStringLiteral("screen"), rectJson(window.screen()->availableGeometry())}};
}

int probe(int argc, char *argv[])
{
    prepareGuiTest();
    QApplication app(argc, argv);
    MainWindowFixture fixture;
    Form1 &form1 = *fixture.form;
    if (!QTest::qWaitForWindowExposed(&form1))
        return 1;
    fixture.box(QStringLiteral("Text1"))->setPlainText(QStringLiteral("a"));
    // The sizing rule has run once the page is shown.
    if (!fixture.runAndWait())
        return 1;
    Form2 *form2 = form1.resultWindow().window();
    if (!QTest::qWaitForWindowExposed(form2))
        return 1;
    form1.findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
    QWidget *form3 = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("Form3") && widget->isVisible())
            form3 = widget;
    }
    if (!form3 || !QTest::qWaitForWindowExposed(form3))
        return 1;

    QJsonObject result2 = windowJson(*form2);
    const QSize area = form2->centralWidget()->size();
    const QSize view = form2->webView()->size();
    result2.insert(QStringLiteral("strip"),
                   QJsonArray{area.width() - view.width(), area.height() - view.height()});
    const QJsonObject all{{QStringLiteral("Form1"), windowJson(form1)},
                          {QStringLiteral("Form2"), result2},
                          {QStringLiteral("Form3"), windowJson(*form3)}};
    std::fputs(QJsonDocument(all).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowsInsideTheScreen_data() { factors(true); }
    void windowsInsideTheScreen();
    void windowsKeepTheirGeometry_data() { factors(false); }
    void windowsKeepTheirGeometry();
    void resultViewKeepsItsStrip_data() { factors(false); }
    void resultViewKeepsItsStrip();

private:
    // The factors to test; 1, which the others are compared with, only where it is checked alone.
    void factors(bool withOne);
    // Runs the probe at a scale factor and gives what it printed.
    QJsonObject probeAt(const QString &factor);
    // What the probe printed at the factor of the current row, run once per factor.
    QJsonObject probed();

    QJsonObject m_atOne;
    QHash<QString, QJsonObject> m_probed;
};

QJsonObject TestScaling::probeAt(const QString &factor)
{
    const double scale = factor.toDouble();
    // The offscreen platform takes its screen from a file; its window frames are drawn in device
    // pixels, as a window manager that knows nothing of Qt's scale factor draws them.
    QTemporaryFile config;
    if (!config.open())
        return {};
    const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("screen")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), qRound(ScreenWidth * scale)},
                             {QStringLiteral("height"), qRound(ScreenHeight * scale)}};
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("windowFrameMargins"), true},
                                           {QStringLiteral("screens"), QJsonArray{screen}}})
                     .toJson());
    config.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config.fileName());
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    environment.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
    // The probe's screen is the offscreen one set up above, whatever platform this run tests.
    environment.remove(QStringLiteral("QUENVAR_TEST_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("probe at %s failed", qPrintable(factor));
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

void TestScaling::initTestCase()
{
    m_atOne = probeAt(QStringLiteral("1"));
    QVERIFY(!m_atOne.isEmpty());
    m_probed.insert(QStringLiteral("1"), m_atOne);
}

void TestScaling::factors(bool withOne)
{
    QTest::addColumn<QString>("factor");
    if (withOne)
        QTest::newRow("1") << QStringLiteral("1");
    QTest::newRow("1.5") << QStringLiteral("1.5");
    QTest::newRow("2") << QStringLiteral("2");
}

QJsonObject TestScaling::probed()
{
    QFETCH(QString, factor);
    if (!m_probed.contains(factor))
        m_probed.insert(factor, probeAt(factor));
    return m_probed.value(factor);
}

void TestScaling::windowsInsideTheScreen()
{
    const QJsonObject scaled = probed();
    QVERIFY(!scaled.isEmpty());
    for (const QString &name :
         {QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3")}) {
        const QJsonObject window = scaled.value(name).toObject();
        const QRect frame = jsonRect(window.value(QStringLiteral("frame")));
        const QRect screen = jsonRect(window.value(QStringLiteral("screen")));
        QVERIFY2(screen.contains(frame),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is not inside the screen")
                                .arg(name)
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())));
    }
}

void TestScaling::windowsKeepTheirGeometry()
{
    const QJsonObject scaled = probed();
    QVERIFY(!scaled.isEmpty());
    for (const QString &name :
         {QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3")}) {
        const QRect geometry =
            jsonRect(scaled.value(name).toObject().value(QStringLiteral("geometry")));
        const QRect geometryAtOne =
            jsonRect(m_atOne.value(name).toObject().value(QStringLiteral("geometry")));
        // The window system places the result window by its frame, in its own pixels.
        if (name == QStringLiteral("Form2"))
            QCOMPARE(geometry.size(), geometryAtOne.size());
        else
            QCOMPARE(geometry, geometryAtOne);
    }
}

void TestScaling::resultViewKeepsItsStrip()
{
    const QJsonObject scaled = probed();
    QVERIFY(!scaled.isEmpty());
    const auto strip = [](const QJsonObject &probe) {
        const QJsonArray widths = probe.value(QStringLiteral("Form2"))
                                      .toObject()
                                      .value(QStringLiteral("strip"))
                                      .toArray();
        return QSize(widths.at(0).toInt(), widths.at(1).toInt());
    };
    QCOMPARE(strip(scaled), strip(m_atOne));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--probe") == 0)
        return probe(argc, argv);
    prepareGuiTest();
    QApplication app(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
