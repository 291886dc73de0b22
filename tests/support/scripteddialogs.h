#pragma once

#include "dialogs/filedialog.h"
#include "dialogs/messageboxes.h"

#include <QList>
#include <QString>

#include <optional>

// A file dialog that gives the answers a test queued, and records what it was asked.
class ScriptedFileDialog final : public Quenvar::FileDialog
{
public:
    struct Answer
    {
        std::optional<QString> path; // nothing: the user cancels
        int shownFilter = -1;        // 0-based pair shown on closing; -1: the one it opened on
    };

    std::optional<QString> exec(const Quenvar::FileDialogRequest &request,
                                int &filterIndex) override;

    QList<Answer> answers;
    QList<Quenvar::FileDialogRequest> requests;
};

// Message boxes that record what they showed and give queued answers to questions.
class ScriptedMessageBoxes final : public Quenvar::MessageBoxes
{
public:
    struct Shown
    {
        QString title;
        QString text;
        bool question = false;
        bool busyCursor = false; // the program-wide cursor said busy while it was shown
    };

    void critical(QWidget *parent, const QString &title, const QString &text) override;
    bool criticalYesNo(QWidget *parent, const QString &title, const QString &text) override;

    QList<bool> answers; // true: Yes; an empty queue answers Yes
    QList<Shown> shown;
};
