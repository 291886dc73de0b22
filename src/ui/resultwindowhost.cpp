#include "resultwindowhost.h"

#include "files/temporarypage.h"
#include "form2.h"

namespace Quenvar {

ResultWindowHost::ResultWindowHost(FileChooser &fileChooser, MessageBoxes &messages,
                                   const TemporaryPage &page)
    : m_fileChooser(fileChooser)
    , m_messages(messages)
    , m_page(page)
{}

ResultWindowHost::~ResultWindowHost()
{
    delete m_window.data();
}

Form2 *ResultWindowHost::window() const
{
    return m_window.data();
}

Form2 &ResultWindowHost::ensureWindow()
{
    if (!m_window)
        m_window = new Form2(m_fileChooser, m_messages, m_page);
    return *m_window;
}

void ResultWindowHost::showPage()
{
    // Navigating first creates the window hidden, so that it appears with the page loading.
    Form2 &window = ensureWindow();
    window.navigate(m_page.path());
    // A minimised window is shown again in its place and size (and stays maximised if it was).
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void ResultWindowHost::close()
{
    if (m_window)
        m_window->close();
}

} // namespace Quenvar
