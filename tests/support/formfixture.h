#pragma once

#include "dialogs/filechooser.h"
#include "dialogs/filedialogrecord.h"
#include "scripteddialogs.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The main window with the program-wide record, wired to scripted dialogs, and the user's commands
// on it as the real controls take them.
class FormFixture
{
public:
    explicit FormFixture(const QString &pagePath)
        : chooser(record, dialog)
        , form(chooser, messages, pagePath)
    {
        form.show();
    }

    QPlainTextEdit *box(const QString &name) const
    {
        return form.findChild<QPlainTextEdit *>(name);
    }

    // "Load" in the menu.
    void load() { form.findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger(); }

    // "True" in the Pattern frame, which enables "Change" and Text4.
    void usePattern()
    {
        auto *on = form.findChild<QRadioButton *>(QStringLiteral("Option2(1)"));
        if (!on->isChecked())
            QTest::mouseClick(on, Qt::LeftButton);
    }

    // "Change", after choosing "True" in the Pattern frame.
    bool change()
    {
        usePattern();
        auto *button = form.findChild<QPushButton *>(QStringLiteral("Command2"));
        if (!button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Types lines into Text1 and clicks "Run"; true once the result window is there.
    bool run(const QStringList &lines)
    {
        QPlainTextEdit *text1 = box(QStringLiteral("Text1"));
        text1->clear();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(text1, Qt::Key_Return);
            QTest::keyClicks(text1, lines[i]);
        }
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        return form.resultWindow().window() != nullptr;
    }

    // "Save" in the result window's menu.
    bool save()
    {
        Quenvar::Form2 *result = form.resultWindow().window();
        if (!result)
            return false;
        result->findChild<QAction *>(QStringLiteral("mnuSave"))->trigger();
        return true;
    }

    Quenvar::FileDialogRecord record;
    ScriptedFileDialog dialog;
    ScriptedMessageBoxes messages;
    Quenvar::FileChooser chooser;
    Quenvar::Form1 form;
};

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name in a folder, hidden ones too, so that a stray temporary file shows.
inline QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
