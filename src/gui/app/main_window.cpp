#include "gui/app/main_window.h"

#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/app/about_box.h"
#include "gui/app/help_window.h"
#include "gui/app/tab_page.h"
#include "gui/app/window_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

QString S(int number) {
    std::string_view s = text::LoadString(number);
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Keypad digits act as arrows, Home and End.
int NormalisedKey(const QKeyEvent* key) {
    if (!(key->modifiers() & Qt::KeypadModifier))
        return key->key();
    switch (key->key()) {
    case Qt::Key_2:
        return Qt::Key_Down;
    case Qt::Key_8:
        return Qt::Key_Up;
    case Qt::Key_4:
        return Qt::Key_Left;
    case Qt::Key_6:
        return Qt::Key_Right;
    case Qt::Key_1:
        return Qt::Key_End;
    case Qt::Key_7:
        return Qt::Key_Home;
    default:
        return key->key();
    }
}

} // namespace

namespace {

// Four tabs of the same width, a quarter of the tab widget's width each.
class EvenTabBar : public QTabBar {
  public:
    using QTabBar::QTabBar;
    int tabWidth = 0;

  protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        if (tabWidth > size.width())
            size.setWidth(tabWidth);
        return size;
    }
};

class PageTabs : public QTabWidget {
  public:
    explicit PageTabs(QWidget* parent) : QTabWidget(parent), bar_(new EvenTabBar(this)) {
        setTabBar(bar_);
    }
    EvenTabBar* bar() const { return bar_; }

  private:
    EvenTabBar* bar_;
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(S(text::kStrProductName));
    setWindowIcon(QIcon(":/icons/vaultine.svg"));
    setObjectName("main");
    const QSize size = FitToScreen(this, DialogUnitsToPixels(this, 320, 270));
    setFixedSize(size);
    const QSize margin = DialogUnitsToPixels(this, 5, 5);

    auto* pageTabs = new PageTabs(this);
    tabWidget_ = pageTabs;
    tabWidget_->setObjectName("tabWidget");
    tabs_ = pageTabs->bar();
    tabs_->setObjectName("tabs");
    tabs_->setFocusPolicy(Qt::StrongFocus);
    pageTabs->bar()->tabWidth = (size.width() - 2 * margin.width()) / 4 - 1;

    about_ = new QPushButton(S(text::kStrAboutAmp), this);
    about_->setObjectName("about");
    exit_ = new QPushButton(S(text::kStrExitAmp), this);
    exit_->setObjectName("exit");
    help_ = new QPushButton(S(text::kStrHelpAmp), this);
    help_->setObjectName("help");
    connect(about_, &QPushButton::clicked, this, [this] { Command(2978); });
    connect(exit_, &QPushButton::clicked, this, [this] { Command(2998); });
    connect(help_, &QPushButton::clicked, this, [this] { Command(2997); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
    layout->setSpacing(0);
    layout->addWidget(tabWidget_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addSpacing(margin.height());
    layout->addWidget(line);
    layout->addSpacing(margin.height());
    auto* row = new QHBoxLayout;
    // The buttons stand 10 dialog units apart, as on the design grid.
    row->setSpacing(DialogUnitsToPixels(this, 10, 0).width());
    row->addStretch();
    const QSize buttonSize = DialogUnitsToPixels(this, 50, 14);
    for (QPushButton* b : {about_, exit_, help_}) {
        b->setMinimumSize(buttonSize);
        b->setAutoDefault(false);
        b->installEventFilter(this);
        row->addWidget(b);
    }
    layout->addLayout(row);
    tabs_->installEventFilter(this);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });
    CenterWindow(this, nullptr);
}

int MainWindow::HelpContext(int tab) {
    static constexpr int kContexts[] = {10, 50, 110, 140};
    return tab >= 0 && tab < 4 ? kContexts[tab] : 10;
}

void MainWindow::InitTabPages() {
    QSignalBlocker block(tabs_);
    const int tips[] = {text::kStrTipWizards, text::kStrTipWizards + 1, text::kStrTipWizards + 2,
                        text::kStrTipWizards + 3};
    for (int i = 0; i < 4; ++i) {
        auto* holder = new QWidget(tabWidget_);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holders_.push_back(holder);
        tabWidget_->addTab(holder, S(text::kStrTabWizards + i));
        tabs_->setTabToolTip(i, S(tips[i]));
    }
    tabs_->setCurrentIndex(0);
    block.unblock();
    SelectTab(0);
}

int MainWindow::currentTab() const {
    return tabs_->currentIndex();
}

void MainWindow::SelectTab(int index) {
    if (tabs_->currentIndex() != index) {
        tabs_->setCurrentIndex(index); // comes back here through currentChanged
        return;
    }
    delete page_;
    page_ = new TabPage(index, holders_.at(index));
    holders_.at(index)->layout()->addWidget(page_);
    connect(page_, &TabPage::command, this, &MainWindow::Command);
    connect(page_, &TabPage::contextMenuRequested, this, &MainWindow::ShowPageMenu);
    for (QToolButton* b : page_->buttons())
        b->installEventFilter(this);
    page_->trackbar()->installEventFilter(this);
    page_->show();
    tabs_->setFocus();
}

void MainWindow::Command(int command) {
    switch (command) {
    case 2:
    case 2998:
        Exit();
        return;
    case 2951:
        SelectTab(0);
        return;
    case 2960:
        SelectTab(1);
        return;
    case 2994:
        SelectTab(2);
        return;
    case 2950:
        SelectTab(3);
        return;
    case 2958:
        help_->setFocus();
        return;
    case 2978:
        ShowAboutBox(this);
        return;
    case 2997:
        ShowHelp(this, HelpContext(currentTab()));
        return;
    case 2050:
        ShowHelp(this, 0);
        return;
    default:
        // The wizards, settings dialogs, viewers and forms arrive with their own windows.
        QMessageBox::information(this, S(text::kStrProductName), S(text::kStrNotAvailableYet));
        return;
    }
}

void MainWindow::Exit() {
    if (exiting_)
        return;
    exiting_ = true;
    if (onExit)
        onExit();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!exiting_) {
        exiting_ = true;
        if (onExit)
            onExit();
    }
    event->accept();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const std::pair<int, int> tabs[] = {{2951, 0}, {2960, 1}, {2994, 2}, {2950, 3}};
    const char* labels[] = {"Wi&zards", "&Options", "&View", "&Info"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = menu.addAction(labels[i], this, [this, c = tabs[i].first] { Command(c); });
        a->setCheckable(true);
        a->setChecked(currentTab() == tabs[i].second);
    }
    menu.addSeparator();
    menu.addAction(S(text::kStrAboutAmp), this, [this] { Command(2978); });
    menu.addAction(S(text::kStrExitAmp), this, [this] { Command(2998); });
    menu.addAction(S(text::kStrHelpAmp), this, [this] { Command(2997); });
    menu.exec(event->globalPos());
}

void MainWindow::ShowPageMenu(const QPoint& at) {
    if (!page_)
        return;
    QMenu menu(this);
    for (const PageButton& b : TabPage::ButtonsOf(page_->index()))
        menu.addAction(S(b.titleString), this, [this, c = b.command] { Command(c); });
    menu.addSeparator();
    menu.addAction(S(text::kStrAboutAmp), this, [this] { Command(2978); });
    menu.addAction(S(text::kStrExitAmp), this, [this] { Command(2998); });
    menu.addAction(S(text::kStrHelpAmp), this, [this] { Command(2997); });
    menu.exec(at);
}

bool MainWindow::DispatchAlt(QKeyEvent* key) {
    const int letter = key->key();
    switch (letter) {
    case Qt::Key_A:
        Command(2978);
        return true;
    case Qt::Key_H:
        Command(2997);
        return true;
    case Qt::Key_I:
        SelectTab(3);
        return true;
    case Qt::Key_S:
        SelectTab(1);
        return true;
    case Qt::Key_V:
        SelectTab(2);
        return true;
    case Qt::Key_X:
        Command(2998);
        return true;
    case Qt::Key_Z:
        SelectTab(0);
        return true;
    default:
        break;
    }
    static const std::vector<std::pair<int, int>> perTab[4] = {
        {{Qt::Key_E, 2020}, {Qt::Key_D, 2021}, {Qt::Key_W, 2022}, {Qt::Key_M, 2947}},
        {{Qt::Key_E, 2030},
         {Qt::Key_D, 2031},
         {Qt::Key_W, 2032},
         {Qt::Key_L, 2033},
         {Qt::Key_K, 2034}},
        {{Qt::Key_L, 2040}, {Qt::Key_R, 2041}},
        {{Qt::Key_F, 2052}, {Qt::Key_B, 2053}, {Qt::Key_U, 2054}}};
    for (auto [k, command] : perTab[currentTab() < 0 ? 0 : currentTab()])
        if (k == letter) {
            Command(command);
            return true;
        }
    return false;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        Command(2997);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Every control of the ring asks for all keys.
        event->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return HandleKey(watched, static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::HandleKey(QObject* watched, QKeyEvent* key) {
    if (key->modifiers() & Qt::AltModifier) {
        bool handled = DispatchAlt(key);
        if (handled && watched == tabs_)
            tabs_->setFocus();
        return handled;
    }
    const int k = NormalisedKey(key);
    if (k == Qt::Key_Escape) {
        Command(2998);
        return true;
    }
    if (k == Qt::Key_F1) {
        Command(2997);
        return true;
    }
    if (!page_)
        return false;
    const auto& buttons = page_->buttons();
    QSlider* trackbar = page_->trackbar();
    const bool forward = k == Qt::Key_Tab || k == Qt::Key_Down;
    const bool backward = k == Qt::Key_Backtab || k == Qt::Key_Up;
    auto nextTab = [this](int delta) { SelectTab((currentTab() + delta + 4) % 4); };

    if (watched == tabs_) {
        if (key->modifiers() & Qt::ControlModifier &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            nextTab(key->modifiers() & Qt::ShiftModifier || key->key() == Qt::Key_Backtab ? -1 : 1);
            return true;
        }
        if (forward) {
            if (!buttons.empty())
                buttons.front()->setFocus();
            return true;
        }
        if (backward) {
            help_->setFocus();
            return true;
        }
        if (k == Qt::Key_Left || k == Qt::Key_Right) {
            nextTab(k == Qt::Key_Left ? -1 : 1);
            return true;
        }
        return false;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (watched != buttons[i])
            continue;
        if (forward) {
            if (i + 1 < buttons.size())
                buttons[i + 1]->setFocus();
            else
                trackbar->setFocus();
            return true;
        }
        if (backward) {
            if (i > 0)
                buttons[i - 1]->setFocus();
            else
                tabs_->setFocus();
            return true;
        }
        if (k == Qt::Key_Space) {
            buttons[i]->click();
            return true;
        }
        return k == Qt::Key_Return || k == Qt::Key_Enter;
    }
    if (watched == trackbar) {
        if (forward) {
            about_->setFocus();
            return true;
        }
        if (backward) {
            if (!buttons.empty())
                buttons.back()->setFocus();
            return true;
        }
        return false; // the slider moves; the page's poll makes the step
    }
    struct Ring {
        QPushButton* self;
        QWidget* next;
        QWidget* previous;
    } const ring[] = {{about_, exit_, trackbar}, {exit_, help_, about_}, {help_, tabs_, exit_}};
    for (const Ring& r : ring) {
        if (watched != r.self)
            continue;
        if (forward || k == Qt::Key_Right) {
            r.next->setFocus();
            return true;
        }
        if (backward || k == Qt::Key_Left) {
            r.previous->setFocus();
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
            r.self->click();
            return true;
        }
    }
    return false;
}

} // namespace vaultine::gui
