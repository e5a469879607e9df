#include "gui/base/help_window.h"

#include "gui/base/window_utils.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

int lastContext = -1;

class HelpWindow : public QDialog {
  public:
    explicit HelpWindow(QWidget* owner) : QDialog(owner) {
        setWindowTitle(QStringLiteral("Vaultine Help"));
        browser_ = new QTextBrowser(this);
        browser_->setSearchPaths({QStringLiteral(":/help")});
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(browser_);
        resize(FitToScreen(this, DialogUnitsToPixels(this, 370, 260)));
    }
    void Show(int context) {
        QString page = QStringLiteral("%1.html").arg(context);
        if (context == 0 || !QFile::exists(":/help/" + page))
            page = QStringLiteral("index.html");
        browser_->setSource(QUrl(page));
        show();
        raise();
        activateWindow();
    }

  private:
    QTextBrowser* browser_;
};

QPointer<HelpWindow> window;

} // namespace

void ShowHelp(QWidget* owner, int context) {
    lastContext = context;
    QWidget* top = owner ? owner->window() : nullptr;
    if (!window)
        window = new HelpWindow(top);
    else if (window->parentWidget() != top)
        // A modal dialog blocks every window but its own children: the help follows the window
        // that asked for it, so it stays usable under the newest dialog.
        window->setParent(top, window->windowFlags());
    window->Show(context);
}

int LastHelpContext() {
    return lastContext;
}

} // namespace vaultine::gui
