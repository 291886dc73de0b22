/*
 * Each call is recorded and answered from the front of a queue the test filled, with a default
 * answer once the queue is empty.
 */
#include "scripteddialogs.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Busy only when an override cursor is set with a busy or wait shape; no override counts as not
// busy.
bool cursorBusy()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && (cursor->shape() == Qt::BusyCursor || cursor->shape() == Qt::WaitCursor);
}

} // namespace

std::optional<QString> ScriptedFileDialog::exec(const Quenvar::FileDialogRequest &request,
                                                int &filterIndex)
{
    requests.append(request);
    const Answer answer = answers.isEmpty() ? Answer{} : answers.takeFirst();
    // With shownFilter -1 the request's own index is kept: a request on 2 with shownFilter 0
    // reports 0.
    filterIndex = answer.shownFilter >= 0 ? answer.shownFilter : request.filterIndex;
    return answer.path;
}

void ScriptedMessageBoxes::critical(QWidget *, const QString &title, const QString &text)
{
    shown.append({title, text, false, cursorBusy()});
}

bool ScriptedMessageBoxes::criticalYesNo(QWidget *, const QString &title, const QString &text)
{
    shown.append({title, text, true, cursorBusy()});
    return answers.isEmpty() ? true : answers.takeFirst();
}
