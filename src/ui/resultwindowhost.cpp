#include "resultwindowhost.h"

#include "form2.h"

namespace Quenvar {

ResultWindowHost::ResultWindowHost(FileChooser &fileChooser, MessageBoxes &messages,
                                   const QString &pagePath)
    : m_fileChooser(fileChooser)
    , m_messages(messages)
    , m_pagePath(pagePath)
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
        m_window = new Form2(m_fileChooser, m_messages, m_pagePath);
    return *m_window;
}

void ResultWindowHost::navigate(const QString &pagePath)
{
    ensureWindow().navigate(pagePath);
}

void ResultWindowHost::show()
{
    Form2 &window = ensureWindow();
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
