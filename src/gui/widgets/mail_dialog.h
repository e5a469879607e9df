#pragma once
// "Send item(s) via electronic Mail": recipients (typed, or chosen from the address book with
// "To..." and "Cc..."), subject, note, the receipt request and the attachments, sent as one
// message through the mail program. The attachments are the mail list of the run: every output
// of the encryption jobs, and what is dropped on the list.
#include "core/container/file_list.h"
#include "core/net/address_book.h"
#include "core/net/mail_message.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"

#include <QString>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vaultine::gui {

class ItemListView;

// The mail list of this run of the program, in path order without duplicates.
FileList& MailList();
// Adds the outputs of an encryption job to it.
void AddToMailList(const std::vector<std::string>& paths);

// Whether the mail program of the settings can be run.
bool MailAvailable();

// What a caller fills in beforehand (the Info forms mail their text).
struct MailPreset {
    QString to;
    QString subject;
    QString note;
    bool needsAttachments = true; // with an empty list nothing can be sent
};

class MailDialog : public Dialog {
    Q_OBJECT
  public:
    MailDialog(QWidget* owner, FileList& list, const MailPreset& preset = {});

    // "To..." and "Cc...": the typed names resolved, then the address book dialog.
    void OnToCc(RecipientClass kind);
    // "&Send"; true when the message went out (the dialog then closes).
    bool OnSend();
    const std::vector<MailRecipient>& recipients() const { return recipients_; }
    ItemListView* attachments() const { return list_; }

    // Whether a drop is being taken in.
    bool scanning() const { return scanning_; }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;

  private:
    // Resolves both fields; false when a name stayed unresolved ("Something failed" shown).
    bool ResolveTypedNames();
    void ShowField(RecipientClass kind, const std::vector<MailRecipient>& shown,
                   const std::vector<std::string>& unresolved = {});
    void FillList();
    void TakeIn(const QStringList& paths);
    void Remove(const QStringList& names);
    void ListMenu(const QPoint& at);
    void Refresh();

    FileList& mail_;
    bool needsAttachments_;
    GuiHost host_;
    AddressBook book_;
    std::vector<MailRecipient> recipients_;
    QPushButton* to_;
    QPushButton* cc_;
    QLineEdit* toField_;
    QLineEdit* ccField_;
    QLineEdit* subject_;
    QPlainTextEdit* note_;
    ItemListView* list_;
    QCheckBox* receipt_;
    QLabel* filesText_;
    QLabel* bytesText_;
    QPushButton* send_;
    QPushButton* cancel_;
    bool scanning_ = false;
};

// Opens the dialog over the run's mail list, or says why mail cannot be sent.
void RunMailDialog(QWidget* owner);

} // namespace vaultine::gui
