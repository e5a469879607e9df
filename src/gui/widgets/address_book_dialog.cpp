/*
 * Edits the address book and gathers the To and Cc recipients of a mail in one dialog. The two
 * halves behave differently: adding or removing an entry writes the book at once, so Cancel does
 * not take it back, while the recipients are collected in the dialog's own vector. The lists on
 * screen are rebuilt from book_ and recipients_ after a change, and the code goes back from a
 * marked row to its element by position. The order of rows and elements must therefore stay the
 * same.
 */
#include "gui/widgets/address_book_dialog.h"

#include "core/host/report.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

constexpr int kHelpContext = 220;

// Without a name the bare address is shown, otherwise the name followed by the address in angle
// brackets. The text is for display; nothing here reads it back.
QString Shown(const MailRecipient& r) {
    return r.name.empty() ? Q(r.address) : Q(r.name) + " <" + Q(r.address) + ">";
}

} // namespace

AddressBookDialog::AddressBookDialog(QWidget* owner, GuiHost& host, AddressBook& book,
                                     std::vector<MailRecipient> recipients,
                                     RecipientClass startWith)
    : Dialog(owner, kHelpContext), host_(host), book_(book), recipients_(std::move(recipients)),
      entries_(new QTreeWidget(this)), name_(new QLineEdit(this)), address_(new QLineEdit(this)),
      toList_(new QListWidget(this)), ccList_(new QListWidget(this)) {
    setObjectName(QStringLiteral("addressBook"));
    setWindowTitle(S(text::kStrAddressBookCaption));
    entries_->setObjectName(QStringLiteral("entries"));
    entries_->setHeaderLabels({S(text::kStrColName), S(text::kStrColAddress)});
    entries_->setRootIsDecorated(false);
    entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    name_->setObjectName(QStringLiteral("bookName"));
    address_->setObjectName(QStringLiteral("bookAddress"));
    toList_->setObjectName(QStringLiteral("toList"));
    ccList_->setObjectName(QStringLiteral("ccList"));

    auto button = [this](int title, const char* name) {
        return CommandButton(this, S(title), name);
    };
    QPushButton* add = button(text::kStrBookAdd, "bookAdd");
    QPushButton* remove = button(text::kStrBookRemove, "bookRemove");
    QPushButton* to = button(text::kStrBookTo, "bookTo");
    QPushButton* cc = button(text::kStrBookCc, "bookCc");

    // Columns 0 and 1 hold the book and its fields, column 2 the To and Cc buttons, column 3 the
    // recipients. The To list spans rows 1 and 2, the Cc label sits in row 3 and the Cc list spans
    // rows 4 to 6, so each button stands level with the start of its part.
    auto* grid = new QGridLayout(this);
    auto* entriesLabel = new QLabel(S(text::kStrBookEntriesLabel), this);
    entriesLabel->setBuddy(entries_);
    grid->addWidget(entriesLabel, 0, 0, 1, 2);
    grid->addWidget(entries_, 1, 0, 4, 2);
    auto* nameLabel = new QLabel(S(text::kStrBookName), this);
    nameLabel->setBuddy(name_);
    grid->addWidget(nameLabel, 5, 0);
    grid->addWidget(name_, 5, 1);
    auto* addressLabel = new QLabel(S(text::kStrBookAddress), this);
    addressLabel->setBuddy(address_);
    grid->addWidget(addressLabel, 6, 0);
    grid->addWidget(address_, 6, 1);
    auto* entryButtons = new QHBoxLayout;
    entryButtons->addWidget(add);
    entryButtons->addWidget(remove);
    entryButtons->addStretch(1);
    grid->addLayout(entryButtons, 7, 0, 1, 2);
    grid->addWidget(to, 1, 2);
    grid->addWidget(new QLabel(S(text::kStrBookToLabel), this), 0, 3);
    grid->addWidget(toList_, 1, 3, 2, 1);
    grid->addWidget(cc, 3, 2);
    grid->addWidget(new QLabel(S(text::kStrBookCcLabel), this), 3, 3, Qt::AlignBottom);
    grid->addWidget(ccList_, 4, 3, 3, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    box->button(QDialogButtonBox::Ok)->setText(S(text::kStrOk));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    box->button(QDialogButtonBox::Cancel)->setText(S(text::kStrCancelAmp));
    grid->addWidget(box, 8, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    connect(add, &QPushButton::clicked, this, &AddressBookDialog::AddEntry);
    connect(remove, &QPushButton::clicked, this, &AddressBookDialog::RemoveEntry);
    connect(to, &QPushButton::clicked, this, [this] { Choose(RecipientClass::To); });
    connect(cc, &QPushButton::clicked, this, [this] { Choose(RecipientClass::Cc); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating an entry adds it to the list the caller named in startWith; the two buttons keep
    // their own class whatever that was.
    connect(entries_, &QTreeWidget::itemActivated, this, [this, startWith] { Choose(startWith); });
    connect(entries_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the tree leaves no current item; the fields then keep their text.
        if (!item)
            return;
        // With the entry copied into the fields, changing the address and pressing Add updates
        // that entry, because AddEntry looks it up by name.
        name_->setText(item->text(0));
        address_->setText(item->text(1));
    });
    // Delete in a recipient list takes the marked recipients out.
    for (QListWidget* list : {toList_, ccList_}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // WidgetShortcut limits the key to the list that has the focus, so Delete still edits text
        // in the two fields and the lists do not react for each other.
        auto* del = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(del, &QShortcut::activated, this, [this, list] {
            const RecipientClass kind = list == toList_ ? RecipientClass::To : RecipientClass::Cc;
            std::vector<MailRecipient> keep;
            int row = 0;
            for (const MailRecipient& r : recipients_) {
                // `row` advances only for recipients of this list's kind, since the right side of
                // && is skipped for the others. With To a, Cc b, To c, the entry c is third in
                // recipients_ but row 1 of the To list. This relies on FillChosen adding them in
                // vector order.
                if (r.kind == kind && list->item(row++)->isSelected())
                    continue;
                keep.push_back(r);
            }
            recipients_ = std::move(keep);
            FillChosen();
        });
    }
    FillEntries();
    FillChosen();
    resize(FitToScreen(this, DialogUnitsToPixels(this, 330, 220)));
    CenterWindow(this, owner);
    entries_->setFocus();
}

// Row n shows book_[n], which RemoveEntry and Choose rely on to find the entry; sorting the tree
// would break that. Old items are deleted here, so item pointers taken earlier must not be used
// afterwards.
void AddressBookDialog::FillEntries() {
    entries_->clear();
    for (const AddressEntry& e : book_)
        new QTreeWidgetItem(entries_, {Q(e.name), Q(e.address)});
}

void AddressBookDialog::FillChosen() {
    toList_->clear();
    ccList_->clear();
    for (const MailRecipient& r : recipients_)
        (r.kind == RecipientClass::To ? toList_ : ccList_)->addItem(Shown(r));
}

// Writes the whole book as it stands in memory. On false the caller has to put back the copy it
// took before its change.
bool AddressBookDialog::Save() {
    return Reported(host_, WriteAddressBook("OnToCc", AddressBookPath(), book_));
}

// Adds an entry or, when the name is already in the book, gives the first entry of that name the
// new address. An entry without a name is stored under its address.
void AddressBookDialog::AddEntry() {
    const std::string name = name_->text().trimmed().toStdString();
    const std::string address = address_->text().trimmed().toStdString();
    if (HasControlCharacter(name) || HasControlCharacter(address) || !IsMailAddress(address)) {
        ReportFailure(host_, "OnToCc", LogPolicy::ShowOnly, text::kStrMailBadAddress, {address});
        address_->setFocus();
        return;
    }
    auto same = std::find_if(book_.begin(), book_.end(),
                             [&](const AddressEntry& e) { return e.name == name; });
    // Kept so that a failed write can be undone. The tree is refilled only after success, so on
    // failure it still matches the restored book.
    const AddressBook before = book_;
    // Without the check for an empty name, a nameless entry in the book would match and have its
    // address overwritten.
    if (same != book_.end() && !name.empty())
        same->address = address;
    else
        book_.push_back({name.empty() ? address : name, address});
    if (!Save()) {
        book_ = before;
        return;
    }
    FillEntries();
}

void AddressBookDialog::RemoveEntry() {
    const QList<QTreeWidgetItem*> marked = entries_->selectedItems();
    if (marked.isEmpty())
        return;
    const AddressBook before = book_;
    // Entries are marked first and erased together afterwards, because erasing at once would shift
    // the rows: with rows 1 and 3 marked, taking out 1 would move the other to 2 in the book while
    // the tree still says 3.
    for (QTreeWidgetItem* item : marked) {
        const int row = entries_->indexOfTopLevelItem(item);
        book_[static_cast<std::size_t>(row)].address.clear(); // marked for removal
    }
    std::erase_if(book_, [](const AddressEntry& e) { return e.address.empty(); });
    if (!Save()) {
        book_ = before;
        return;
    }
    FillEntries();
}

// Takes the marked entries, all with the given class. The fields count only when nothing is
// marked, and if they hold no valid address nothing is added and no message appears.
void AddressBookDialog::Choose(RecipientClass kind) {
    std::vector<MailRecipient> chosen;
    for (QTreeWidgetItem* item : entries_->selectedItems()) {
        const AddressEntry& e =
            book_[static_cast<std::size_t>(entries_->indexOfTopLevelItem(item))];
        chosen.push_back({kind, e.name, e.address});
    }
    // Nothing marked: what the two fields hold, when it is an address.
    const std::string address = address_->text().trimmed().toStdString();
    if (chosen.empty() && !HasControlCharacter(address) && IsMailAddress(address))
        chosen.push_back({kind, name_->text().trimmed().toStdString(), address});
    // The search runs over recipients_ as it grows, so a repeat is dropped whether it was there
    // before or comes twice in this choice. New recipients go to the end, behind the earlier ones.
    for (const MailRecipient& r : chosen)
        if (std::find(recipients_.begin(), recipients_.end(), r) == recipients_.end())
            recipients_.push_back(r);
    FillChosen();
}

} // namespace vaultine::gui
