#pragma once

#include "core/pageviewer.h"

#include <QPointer>
#include <QString>

namespace Quenvar {

class FileChooser;
class Form2;
class MessageBoxes;

// Receives the written page for the result window: creates the window when none is open, and
// reuses it while it is.
class ResultWindowHost final : public PageViewer
{
public:
    ResultWindowHost(FileChooser &fileChooser, MessageBoxes &messages, const QString &pagePath);
    ~ResultWindowHost() override;

    void navigate(const QString &pagePath) override;
    void show() override;

    // The open result window, or null.
    Form2 *window() const;
    void close();

private:
    Form2 &ensureWindow();

    FileChooser &m_fileChooser;
    MessageBoxes &m_messages;
    QString m_pagePath;
    QPointer<Form2> m_window;
};

} // namespace Quenvar
