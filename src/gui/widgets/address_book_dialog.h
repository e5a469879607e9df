#pragma once
// The address book behind "To..." and "Cc...": the entries of the program's vCard file, which can
// be added to and removed from, and the To and Cc recipients chosen from them or typed.
#include "core/net/address_book.h"
#include "core/net/mail_message.h"
#include "gui/base/dialog.h"

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vaultine::gui {

class GuiHost;

class AddressBookDialog : public Dialog {
    Q_OBJECT
  public:
    AddressBookDialog(QWidget* owner, GuiHost& host, AddressBook& book,
                      std::vector<MailRecipient> recipients, RecipientClass startWith);
    // The recipients as the dialog leaves them.
    const std::vector<MailRecipient>& recipients() const { return recipients_; }

    void AddEntry();
    void RemoveEntry();
    void Choose(RecipientClass kind);

  private:
    void FillEntries();
    void FillChosen();
    bool Save();

    GuiHost& host_;
    AddressBook& book_;
    std::vector<MailRecipient> recipients_;
    QTreeWidget* entries_;
    QLineEdit* name_;
    QLineEdit* address_;
    QListWidget* toList_;
    QListWidget* ccList_;
};

} // namespace vaultine::gui
