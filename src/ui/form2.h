#pragma once

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class QAction;
class QWebEngineLoadingInfo;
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
    // Whether the view shows what is at url, rather than the desktop's handler for its scheme.
    static bool shownInView(const QUrl &url);
    // Hands url to the desktop's handler for its scheme once the user agrees.
    void askToOpenElsewhere(const QUrl &url);
    // Shows in the view what failed to load and why.
    void showFailure(const QWebEngineLoadingInfo &info);
    // Shows in the view, as the page at url, that it could not be shown and why.
    void showMessage(const QUrl &url, const QString &reason);
    static QString noSuchFile();
    static QString notRegular();
    // Goes back unless the page has a text field in focus, which takes Backspace.
    void backUnlessEditing();

    FileChooser &m_fileChooser;
    MessageBoxes &m_messages;
    const TemporaryPage &m_page;
    QAction *mnuSave = nullptr;
    QWebEngineView *Web1 = nullptr;
    int m_shownIndex = -1; // the history entry last shown
};

} // namespace Quenvar
