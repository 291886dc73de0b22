#pragma once

#include <QPointer>

namespace Quenvar {

class FileChooser;
class Form2;
class MessageBoxes;
class TemporaryPage;

// The result window for the written page: creates the window when none is open, and reuses it
// while it is.
class ResultWindowHost final
{
public:
    ResultWindowHost(FileChooser &fileChooser, MessageBoxes &messages, const TemporaryPage &page);
    ~ResultWindowHost();
    ResultWindowHost(const ResultWindowHost &) = delete;
    ResultWindowHost &operator=(const ResultWindowHost &) = delete;

    // Loads the page in the result window and shows the window, modeless and without owner.
    void showPage();

    // The open result window, or null.
    Form2 *window() const;
    void close();

private:
    Form2 &ensureWindow();

    FileChooser &m_fileChooser;
    MessageBoxes &m_messages;
    const TemporaryPage &m_page;
    QPointer<Form2> m_window;
};

} // namespace Quenvar
