#pragma once

#include "dialogs/filechooser.h"
#include "scripteddialogs.h"
#include "ui/form1.h"

#include <QTemporaryDir>

#include <memory>

// A main window shown with scripted dialogs and its page in a fresh folder.
struct MainWindowFixture
{
    MainWindowFixture();

    QString pagePath() const { return dir.filePath(QStringLiteral("temp.html")); }
    // Writes a file in the folder and gives its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;

    QTemporaryDir dir;
    ScriptedFileDialog fileDialog;
    ScriptedMessageBoxes messages;
    Quenvar::FileDialogRecord record;
    Quenvar::FileChooser chooser{record, fileDialog};
    std::unique_ptr<Quenvar::Form1> form;
};
