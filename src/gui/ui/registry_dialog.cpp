/*
 * Shows the stored settings as a tree and moves them to and from a registry file, in a dialog of
 * three tabs. The constructor builds the pages and fills the tree, which is read again whenever
 * the view tab becomes current, so an import shows there after the next switch. Browse puts a file
 * name into the field of the open page, and Export and Import hand that field's text to the engine
 * together with the dialog's host. The names and the check box state are kept in file-level
 * variables, so a dialog opened later in the same run starts with them.
 */
#include "gui/ui/registry_dialog.h"

#include "core/config/app_state.h"
#include "core/config/registry_export.h"
#include "core/config/registry_view.h"
#include "core/config/settings_store.h"
#include "core/text/string_ids.h"
#include "gui/base/about_box.h"
#include "gui/base/help_window.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

// The export and import names and "Keys Only" last until the program ends.
QString lastExport;
// Written by Browse, because the import field is read-only; lastExport instead follows each change
// of its field's text.
QString lastImport;
bool keysOnlyChecked = true;

// A tree draws the icon of an expanded item in the On state, so the folder opens and closes on
// screen without any code that follows the expansion.
QIcon FolderIcon() {
    QIcon icon(QStringLiteral(":/icons/reg-folder-closed.svg"));
    icon.addFile(QStringLiteral(":/icons/reg-folder-open.svg"), {}, QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral(":/icons/reg-folder-open.svg"), {}, QIcon::Selected, QIcon::On);
    return icon;
}

QIcon ValueIcon() {
    QIcon icon(QStringLiteral(":/icons/reg-value.svg"));
    icon.addFile(QStringLiteral(":/icons/reg-value-selected.svg"), {}, QIcon::Selected);
    return icon;
}

// Each item goes in as the first child of its parent, so the tree lists the reverse of the order
// it was read in.
QTreeWidgetItem* InsertFirst(QTreeWidgetItem* parent, const QString& text, const QIcon& icon) {
    // Made without a parent, because the constructor that takes one appends at the end. Inserting
    // at 0 turns A, B, C as read into C, B, A as shown, and hands the item to the tree.
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, icon);
    parent->insertChild(0, item);
    return item;
}

// The usual chooseFile. A cancelled dialog gives an empty string, which Browse takes as "change
// nothing".
QString ChooseWithDialog(QWidget* owner, bool save, const QString& start) {
    QFileDialog dialog(owner, S(save ? text::kStrTitleExportReg : text::kStrTitleImportReg), start,
                       FileDialogFilter(text::kStrFilterReg));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An export may name a file that does not exist yet; an import has to pick one that does.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Added to a name typed without a suffix: "backup" becomes "backup.reg".
    dialog.setDefaultSuffix(QStringLiteral("reg"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

} // namespace

void RunRegistryDialog(QWidget* owner) {
    RegistryDialog dialog(owner);
    dialog.exec();
}

RegistryDialog::RegistryDialog(QWidget* owner) : Dialog(owner), host_(this) {
    setObjectName(QStringLiteral("registry"));
    setWindowTitle(S(text::kStrRegCaption));
    // Only a starting value: Browse calls whatever chooseFile holds at that moment, so a
    // replacement set after construction takes effect.
    chooseFile = ChooseWithDialog;

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    // The tabs must go in by the order of the Page values, since kView, kExport and kImport are
    // compared with the tab index.
    tabs_->addTab(BuildViewPage(), S(text::kStrTabRegView));
    tabs_->addTab(BuildExportPage(), S(text::kStrTabRegExport));
    tabs_->addTab(BuildImportPage(), S(text::kStrTabRegImport));
    // Counting up from the first id needs the three tool tip ids to be consecutive and in tab
    // order; kStrTipRegView + 2 is the import tab's.
    for (int i = 0; i < 3; ++i)
        tabs_->tabBar()->setTabToolTip(i, S(text::kStrTipRegView + i));
    ok_ = new QPushButton(S(text::kStrOk), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok_);
    layout->addLayout(row);
    // Connected once the tabs are in, because adding the first tab to an empty QTabWidget already
    // emits currentChanged. The first filling is therefore the direct call below.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kView)
            FillTree();
    });
    FillTree();
    // expandedTo takes the larger width and the larger height separately, so a layout that needs
    // more than 330 by 230 dialog units gets it before FitToScreen is applied.
    resize(FitToScreen(this, DialogUnitsToPixels(this, 330, 230).expandedTo(sizeHint())));
    CenterWindow(this, owner);
}

QWidget* RegistryDialog::BuildViewPage() {
    auto* page = new QWidget;
    tree_ = new QTreeWidget(page);
    tree_->setObjectName(QStringLiteral("registryTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setIconSize(QSize(20, 12));
    tree_->setUniformRowHeights(true);
    // Long paths scroll sideways rather than being cut short.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tree_);
    return page;
}

QWidget* RegistryDialog::BuildExportPage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(S(text::kStrRegExportGroup), page);
    exportName_ = new QLineEdit(lastExport, group);
    exportName_->setObjectName(QStringLiteral("exportName"));
    exportBrowse_ = new QPushButton(S(text::kStrBrowse), group);
    exportBrowse_->setObjectName(QStringLiteral("exportBrowse"));
    keysOnly_ = new QCheckBox(S(text::kStrRegKeysOnly), page);
    keysOnly_->setObjectName(QStringLiteral("keysOnly"));
    keysOnly_->setChecked(keysOnlyChecked);
    export_ = new QPushButton(S(text::kStrTipRegExport), page);
    export_->setObjectName(QStringLiteral("export"));
    auto* fileRow = new QHBoxLayout(group);
    fileRow->addWidget(exportName_, 1);
    fileRow->addWidget(exportBrowse_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(keysOnly_);
    row->addStretch(1);
    row->addWidget(export_);
    layout->addLayout(row);
    layout->addStretch(1);
    // Both connections come after the stored values were put into the controls. From here typing,
    // Browse and the menu's toggle all reach the variables through these signals.
    connect(exportName_, &QLineEdit::textChanged, this, [](const QString& t) { lastExport = t; });
    connect(keysOnly_, &QCheckBox::toggled, this, [](bool on) { keysOnlyChecked = on; });
    connect(exportBrowse_, &QPushButton::clicked, this, &RegistryDialog::Browse);
    connect(export_, &QPushButton::clicked, this, &RegistryDialog::Export);
    return page;
}

QWidget* RegistryDialog::BuildImportPage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(S(text::kStrRegImportGroup), page);
    importName_ = new QLineEdit(lastImport, group);
    importName_->setObjectName(QStringLiteral("importName"));
    // A name gets in through Browse alone, which is why no textChanged handler is needed here.
    importName_->setReadOnly(true);
    importBrowse_ = new QPushButton(S(text::kStrBrowse), group);
    importBrowse_->setObjectName(QStringLiteral("importBrowse"));
    import_ = new QPushButton(S(text::kStrTipRegImport), page);
    import_->setObjectName(QStringLiteral("import"));
    auto* fileRow = new QHBoxLayout(group);
    fileRow->addWidget(importName_, 1);
    fileRow->addWidget(importBrowse_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(import_);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(importBrowse_, &QPushButton::clicked, this, &RegistryDialog::Browse);
    connect(import_, &QPushButton::clicked, this, &RegistryDialog::Import);
    return page;
}

// Moving to the view page from another one also refills the tree, through currentChanged; asking
// for the page already shown does not.
void RegistryDialog::ShowPage(int page) {
    tabs_->setCurrentIndex(page);
}

int RegistryDialog::page() const {
    return tabs_->currentIndex();
}

// Each key of the chain becomes a child of the one before, so a chain A, B, C ends with `parent`
// at C, and the sections go in below C. Clearing first drops the old items together with their
// expansion and selection.
void RegistryDialog::FillTree() {
    tree_->clear();
    const QIcon folder = FolderIcon();
    const QIcon value = ValueIcon();
    QTreeWidgetItem* parent = tree_->invisibleRootItem();
    for (const std::string& key : RegistryViewChain())
        parent = InsertFirst(parent, Q(key), folder);
    for (const RegistryViewSection& section : ReadRegistryView(host_)) {
        QTreeWidgetItem* item = InsertFirst(parent, Q(section.name), folder);
        for (const std::string& line : section.lines)
            InsertFirst(item, Q(line), value);
    }
    // The way down to the sections is open; the sections wait to be opened.
    for (QTreeWidgetItem* at = parent; at; at = at->parent())
        at->setExpanded(true);
}

// Serves the buttons of both pages and the page menu; the open tab decides which field and which
// kind of dialog are meant.
void RegistryDialog::Browse() {
    const bool save = page() == kExport;
    QLineEdit* field = save ? exportName_ : importName_;
    // The export starts in the last file's folder with an empty name, the import at the file.
    const QString start = save && !field->text().isEmpty()
                              ? QFileInfo(field->text()).absolutePath() + QLatin1Char('/')
                              : field->text();
    const QString chosen = chooseFile(this, save, start);
    if (chosen.isEmpty())
        return;
    // For an export, textChanged stores the name in lastExport; the import field has no such
    // connection, so its name is stored below.
    field->setText(chosen);
    if (!save)
        lastImport = chosen;
}

// The focus moves to the field only when the export failed and no name was given; after any other
// failure it stays where it was.
void RegistryDialog::Export() {
    if (!ExportRegistry(host_, exportName_->text().toStdString(), keysOnly_->isChecked()) &&
        exportName_->text().isEmpty())
        exportName_->setFocus(Qt::OtherFocusReason);
}

// The result is looked at only after a successful import. The dialog stays open either way.
void RegistryDialog::Import() {
    ImportResult result;
    if (!ImportRegistry(host_, importName_->text().toStdString(), &result)) {
        if (importName_->text().isEmpty())
            importName_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The stored keys now open with the imported password only: this run logs in again.
    if (result.loginChanged)
        LogOut(App());
}

// Built anew for each call, so the check mark is on the page open now. The caller owns the menu;
// deleting it also takes it off the dialog's list of children.
std::unique_ptr<QMenu> RegistryDialog::MakeDialogMenu() {
    auto menu = std::make_unique<QMenu>(this);
    for (int i = 0; i < 3; ++i) {
        // `i` is captured by value, since the action runs long after the loop has ended.
        QAction* tab =
            menu->addAction(S(text::kStrTabRegView + i), this, [this, i] { ShowPage(i); });
        tab->setCheckable(true);
        tab->setChecked(page() == i);
    }
    menu->addSeparator();
    menu->addAction(S(text::kStrOk), this, &QDialog::accept);
    AddAboutAndHelp(*menu);
    return menu;
}

// Any page but the export page gets the import commands, so callers should ask for this menu on
// those two pages only; contextMenuEvent sends the view page to MakeDialogMenu.
std::unique_ptr<QMenu> RegistryDialog::MakePageMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(S(text::kStrBrowse), this, &RegistryDialog::Browse);
    if (page() == kExport) {
        // Toggles the check box rather than the variable, so the box, keysOnlyChecked and the next
        // export agree.
        QAction* keys = menu->addAction(S(text::kStrRegExportKeysOnly), keysOnly_,
                                        [this] { keysOnly_->toggle(); });
        keys->setCheckable(true);
        keys->setChecked(keysOnly_->isChecked());
        menu->addAction(S(text::kStrTipRegExport), this, &RegistryDialog::Export);
    } else {
        menu->addAction(S(text::kStrTipRegImport), this, &RegistryDialog::Import);
    }
    return menu;
}

int RegistryDialog::helpContext() const {
    // The view page has no help of its own.
    return page() == kImport ? kImportHelp : page() == kExport ? kExportHelp : kNoHelpContext;
}

// The page menu opens for a click inside the rectangle of the export or import page. The tab
// strip, the row with the OK button and the whole view page get the dialog menu.
void RegistryDialog::contextMenuEvent(QContextMenuEvent* event) {
    QWidget* current = tabs_->currentWidget();
    const bool onPage = page() != kView && current &&
                        current->rect().contains(current->mapFromGlobal(event->globalPos()));
    std::unique_ptr<QMenu> menu = onPage ? MakePageMenu() : MakeDialogMenu();
    // exec returns when the menu has closed, so the menu outlives its use and is freed on leaving.
    menu->exec(event->globalPos());
}

} // namespace vaultine::gui
