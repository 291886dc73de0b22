/*
 * Checks what a screen reader meets in the program's windows by walking the accessibility tree
 * from a window down through every visible interface, then testing roles, names, labels,
 * descriptions and groups against the table of Form1 controls. init() gives each test function a
 * fresh MainWindowFixture and cleanup() destroys it, so no window or box state carries over from
 * one test to the next. tree() collects the reachable interfaces as Node entries, with paths built
 * by step(). find() picks one by object name, and labelOf() reads the name of whatever labels it.
 */
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "ui/form1.h"
#include "ui/form1controls.h"
#include "ui/form2.h"

#include <QAccessible>
#include <QAction>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineView>

#include <memory>

using namespace Quenvar;

namespace {

// One reachable interface and the path that leads to it; the path names failures and lets a test
// tell the window itself apart from the rest.
struct Node
{
    QString path; // object names from the window down, roles where there is none
    QAccessibleInterface *interface;
};

// One path step: the object name when the interface has an object with a non-empty name, else
// "(role N)" with the role's number, so nameless areas still give a readable path such as
// "Form1/(role N)/Text1".
QString step(QAccessibleInterface *interface)
{
    if (QObject *object = interface->object(); object && !object->objectName().isEmpty())
        return object->objectName();
    return QStringLiteral("(role %1)").arg(int(interface->role()));
}

// Every interface a screen reader can reach from a window, the window included.
void walk(QAccessibleInterface *interface, const QString &path, QList<Node> &nodes)
{
    // A null interface ends the branch, and an invisible one is left out together with everything
    // under it, as a screen reader does not reach it.
    if (!interface || interface->state().invisible)
        return;
    // The root's path is its step alone, with no leading slash; noControlWithoutName compares
    // against exactly this to recognise the window.
    const QString here = path.isEmpty() ? step(interface) : path + u'/' + step(interface);
    nodes.append({here, interface});
    // Depth first, each parent before its children, so nodes[0] is the window whenever the list is
    // not empty.
    for (int i = 0; i < interface->childCount(); ++i)
        walk(interface->child(i), here, nodes);
}

QList<Node> tree(QWidget *window)
{
    QList<Node> nodes;
    // If the window has no accessible interface, walk gets null and the list stays empty.
    walk(QAccessible::queryAccessibleInterface(window), QString(), nodes);
    return nodes;
}

// Gives the first match in walk order, so a later interface with the same object name is never
// found; the pointer points into nodes and is valid only while that list lives unchanged.
const Node *find(const QList<Node> &nodes, const QString &objectName)
{
    for (const Node &node : nodes) {
        if (node.interface->object() && node.interface->object()->objectName() == objectName)
            return &node;
    }
    return nullptr;
}

QString labelOf(QAccessibleInterface *interface)
{
    // Only the first interface that labels this one counts; with none the label is an empty
    // string.
    const auto labels = interface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void noControlWithoutName_data();
    void noControlWithoutName();
    void namesAndDescriptions_data();
    void namesAndDescriptions();
    void pageIsReachable();
    void windowRoles_data();
    void windowRoles();

private:
    // "main" is the main form; any other value asks the fixture for the About window, which can be
    // null, so callers verify the pointer.
    QWidget *window(const QString &which);

    // Made in init() and reset in cleanup(), so each test function starts with new windows.
    std::unique_ptr<MainWindowFixture> m_;
};

void TestAccessibility::init()
{
    m_ = std::make_unique<MainWindowFixture>();
}

void TestAccessibility::cleanup()
{
    m_.reset();
}

QWidget *TestAccessibility::window(const QString &which)
{
    if (which == u"main")
        return m_->form.get();
    return m_->about();
}

void TestAccessibility::windowRoles_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("role");
    QTest::newRow("main window") << "main" << int(QAccessible::Window);
    // Announced as a dialog, not as a plain area ("filler").
    QTest::newRow("About window") << "about" << int(QAccessible::Dialog);
}

void TestAccessibility::windowRoles()
{
    QFETCH(QString, which);
    QFETCH(int, role);
    QWidget *shown = window(which);
    QVERIFY(shown);
    QCOMPARE(int(QAccessible::queryAccessibleInterface(shown)->role()), role);
}

void TestAccessibility::noControlWithoutName_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("main window") << "main";
    QTest::newRow("About window") << "about";
}

void TestAccessibility::noControlWithoutName()
{
    QFETCH(QString, which);
    QWidget *shown = window(which);
    QVERIFY(shown);
    // With "Another..." and "True" on, every control is enabled and reachable.
    QTest::mouseClick(m_->form->findChild<QWidget *>(QStringLiteral("opDivider(2)")),
                      Qt::LeftButton);
    QTest::mouseClick(m_->form->findChild<QWidget *>(QStringLiteral("Option2(1)")), Qt::LeftButton);

    const QList<Node> nodes = tree(shown);
    // A tree of the window alone would make the loop below pass without checking a single control.
    QVERIFY(nodes.size() > 1);
    for (const Node &node : nodes) {
        // Only the plain areas that hold controls go without a name.
        if (node.interface->role() == QAccessible::Client && node.path != step(nodes[0].interface))
            continue;
        // Trimmed, so a name of only spaces fails as well; the message gives the path of the
        // nameless interface.
        QVERIFY2(!node.interface->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(node.path + QStringLiteral(" has no name")));
    }
}

void TestAccessibility::namesAndDescriptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");       // the label that names it, if any
    QTest::addColumn<QString>("description"); // where the caption does not say it all
    QTest::addColumn<QString>("group");       // the group it belongs to, if any

    // Controls that a separate label names, by object name; any control not listed here expects
    // its group's title as its label, or no label at all.
    const QHash<QString, QString> labels = {
        {"Text1", "Text:"}, {"Text3", "Path:"}, {"Combo1", "File type:"}, {"Combo2", "Target:"}};
    // Captions by control name, so that a control's row can give its parent's caption as the group
    // name it must report.
    QHash<QString, QString> titles;
    for (const Form1Control &control : form1Controls())
        titles.insert(QString::fromLatin1(control.name), QString::fromLatin1(control.caption));
    for (const Form1Control &control : form1Controls()) {
        const QString name = QString::fromLatin1(control.name);
        // The expected name is the control's accessibleName when the table gives one, else its
        // caption.
        QTest::newRow(control.name)
            << name
            << QString::fromLatin1(control.accessibleName ? control.accessibleName
                                                          : control.caption)
            << labels.value(name) << QString::fromLatin1(control.accessibleDescription)
            << (control.parent ? titles.value(QString::fromLatin1(control.parent)) : QString());
    }
}

void TestAccessibility::namesAndDescriptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, description);
    QFETCH(QString, group);

    const QList<Node> nodes = tree(m_->form.get());
    const Node *node = find(nodes, control);
    QVERIFY2(node, "not reachable from the window");
    QAccessibleInterface *interface = node->interface;
    if (interface->role() == QAccessible::ComboBox) {
        // On some platforms a combo box's name is the text in it; its own name is its
        // label's then.
        QCOMPARE(qobject_cast<QWidget *>(interface->object())->accessibleName(), name);
    } else {
        QCOMPARE(interface->text(QAccessible::Name), name);
    }
    // A group's title labels what is in it.
    QCOMPARE(labelOf(interface), label.isEmpty() ? group : label);
    QCOMPARE(interface->text(QAccessible::Description), description);
    if (!group.isEmpty()) {
        // The group must be the control's direct parent in the tree, with the group's caption as
        // its name.
        QAccessibleInterface *parent = interface->parent();
        QCOMPARE(parent->role(), QAccessible::Grouping);
        QCOMPARE(parent->text(QAccessible::Name), group);
    }
}

void TestAccessibility::pageIsReachable()
{
    auto *text1 = m_->form->findChild<QWidget *>(QStringLiteral("Text1"));
    text1->setFocus();
    // Run needs a word in Text1 to produce a page; the result window is asked for only after
    // runAndWait reports success.
    QTest::keyClicks(text1, QStringLiteral("word"));
    QVERIFY(m_->runAndWait());
    // Null when no result window exists, hence the check.
    Form2 *result = m_->form->resultWindow().window();
    QVERIFY(result);

    const QList<Node> nodes = tree(result);
    const Node *view = find(nodes, QStringLiteral("Web1"));
    QVERIFY2(view, "the web view is not reachable from the result window");
    QCOMPARE(view->interface->text(QAccessible::Name), QStringLiteral("Page"));
    // The page counts as reachable when any direct child of the view is a web document; deeper
    // levels are not searched.
    bool document = false;
    for (int i = 0; i < view->interface->childCount(); ++i)
        document = document || view->interface->child(i)->role() == QAccessible::WebDocument;
    QVERIFY2(document, "the page is not reachable from the web view");
}

QUENVAR_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
