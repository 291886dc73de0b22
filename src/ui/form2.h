#pragma once

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class QAction;
class QWebEngineView;
QT_END_NAMESPACE

namespace Quenvar {

class FileChooser;
class MessageBoxes;
class TemporaryPage;

// The result window: shows the written page in a web view and saves a copy of it.
class Form2 : public QMainWindow
{
    Q_OBJECT

public:
    Form2(FileChooser &fileChooser, MessageBoxes &messages, const TemporaryPage &page);

    // Loads the page at a plain file path.
    void navigate(const QString &pagePath);
    QWebEngineView *webView() const { return Web1; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySizingRule();
    void showContextMenu(const QPoint &position);
    void save();

    FileChooser &m_fileChooser;
    MessageBoxes &m_messages;
    const TemporaryPage &m_page;
    QAction *mnuSave = nullptr;
    QWebEngineView *Web1 = nullptr;
};

} // namespace Quenvar
