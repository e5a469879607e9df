/*
 * Turns the fields of an order or a report into one plain text and hands it to a printer, a file,
 * the clipboard or a mail. The constructor builds the editors for the chosen form, and AddField
 * pairs each with a function that reads its present value. A change in an editor runs Update,
 * which shows the result of Text in the preview. Print, Save, Copy and Mail call Text afresh and
 * do not read the preview back, so the fields stay the only source.
 */
#include "gui/info/info_forms.h"

#include "core/app/info_form.h"
#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/host/report.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/about_box.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/mail_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

constexpr int kOrderHelp = 141;
constexpr int kReportHelp = 142;

// The dialog writes the user's choices into `printer` itself; false means cancelled, and Print
// then stops before it makes a document.
bool AskPrinter(QPrinter& printer, QWidget* owner) {
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

// The suffix is added only to a name typed without one: "order" becomes "order.txt". Cancelling
// gives an empty string, which Save takes as "do nothing".
QString ChooseWithDialog(QWidget* owner) {
    QFileDialog dialog(owner, S(text::kStrFormSaveTitle), QString(),
                       FileDialogFilter(text::kStrFormTextFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QPlainTextEdit* TextBox(QWidget* parent, const char* name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Otherwise Tab would insert a tab character and the keyboard could not leave the box.
    box->setTabChangesFocus(true);
    // Two lines at the least, so the forms fit small screens; they grow with the window.
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * 2 + 2 * box->frameWidth() + 8);
    return box;
}

QLineEdit* Line(QWidget* parent, const char* name) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

} // namespace

InfoFormDialog::InfoFormDialog(QWidget* owner, InfoForm form)
    : Dialog(owner, form == InfoForm::Order ? kOrderHelp : kReportHelp), form_(form), host_(this),
      preview_(TextBox(this, "preview")), status_(new QLabel(this)) {
    const bool order = form == InfoForm::Order;
    setObjectName(order ? QStringLiteral("orderForm") : QStringLiteral("reportForm"));
    setWindowTitle(S(order ? text::kStrOrderCaption : text::kStrReportCaption));
    App().wizardKind = WizardKind::InfoForm;
    // These are only the defaults: Print and Save go through the two members, so they can be
    // replaced once the dialog has been constructed.
    setUpPrinter = AskPrinter;
    chooseFile = ChooseWithDialog;
    preview_->setReadOnly(true);
    // The text is laid out by character columns. A proportional font or wrapped lines would break
    // the alignment, so both are ruled out here and Print sets the fixed font again.
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    status_->setObjectName(QStringLiteral("status"));
    status_->hide(); // until there is something to say

    auto* fieldsBox = new QWidget(this);
    // AddField appends its rows to this layout, so it has to exist before the first field is
    // added.
    fieldsLayout_ = new QFormLayout(fieldsBox);
    fieldsLayout_->setContentsMargins(0, 0, 0, 0);
    auto line = [this](const char* name) {
        QLineEdit* e = Line(this, name);
        connect(e, &QLineEdit::textChanged, this, &InfoFormDialog::Update);
        return e;
    };
    auto box = [this](const char* name) {
        QPlainTextEdit* e = TextBox(this, name);
        connect(e, &QPlainTextEdit::textChanged, this, &InfoFormDialog::Update);
        return e;
    };
    auto combo = [this](const char* name, int parts) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(Parts(parts));
        // Connected after the items are in: the first item added to an empty combo box changes the
        // current index, and an earlier connection would run Update while the form is still half
        // built.
        connect(c, &QComboBox::currentIndexChanged, this, &InfoFormDialog::Update);
        return c;
    };
    if (order) {
        QLineEdit* name = line("name");
        // The order of the AddField calls is the order of the rows and of the lines in the text.
        // Each function keeps a bare pointer to its editor, which holds because the editor is a
        // child of this dialog and lives as long as the dialog can ask for its value.
        AddField(text::kStrFormName, name, [name] { return name->text(); });
        QLineEdit* company = line("company");
        AddField(text::kStrFormCompany, company, [company] { return company->text(); });
        QPlainTextEdit* address = box("address");
        address->setMaximumHeight(address->fontMetrics().lineSpacing() * 4 + 12);
        AddField(text::kStrFormAddress, address, [address] { return address->toPlainText(); });
        QLineEdit* email = line("email");
        AddField(text::kStrFormEmail, email, [email] { return email->text(); });
        QLineEdit* phone = line("phone");
        AddField(text::kStrFormPhone, phone, [phone] { return phone->text(); });
        auto* licences = new QSpinBox(this);
        licences->setObjectName(QStringLiteral("licences"));
        // A new spin box stands at 0, so this range moves it to 1 and an untouched form orders one
        // licence. The signal is connected afterwards, so that move does not reach Update.
        licences->setRange(1, 9999);
        connect(licences, &QSpinBox::valueChanged, this, &InfoFormDialog::Update);
        AddField(text::kStrFormLicences, licences,
                 [licences] { return QString::number(licences->value()); });
        QComboBox* payment = combo("payment", text::kStrFormPaymentList);
        AddField(text::kStrFormPayment, payment, [payment] { return payment->currentText(); });
        QPlainTextEdit* comments = box("comments");
        AddField(text::kStrFormComments, comments, [comments] { return comments->toPlainText(); });
    } else {
        QComboBox* kind = combo("kind", text::kStrFormKindList);
        AddField(text::kStrFormKind, kind, [kind] { return kind->currentText(); });
        QLineEdit* name = line("name");
        AddField(text::kStrFormName, name, [name] { return name->text(); });
        QLineEdit* email = line("email");
        AddField(text::kStrFormEmail, email, [email] { return email->text(); });
        QLineEdit* summary = line("summary");
        AddField(text::kStrFormSummary, summary, [summary] { return summary->text(); });
        QPlainTextEdit* description = box("description");
        AddField(text::kStrFormDescription, description,
                 [description] { return description->toPlainText(); });
        // What the maker needs to know of the program and the system, filled in.
        const QString program = Q(VersionLine());
        const QString built = BuildDate();
        const QString system = Q(SystemDescription());
        auto fixed = [this](const QString& t) {
            auto* l = new QLabel(t, this);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            l->setWordWrap(true);
            return l;
        };
        AddField(text::kStrFormProgram, fixed(program), [program] { return program; });
        AddField(text::kStrFormBuildDate, fixed(built), [built] { return built; });
        AddField(text::kStrFormSystem, fixed(system), [system] { return system; });
    }

    auto button = [this](int title, const char* name) {
        return CommandButton(this, S(title), name);
    };
    QPushButton* print = button(text::kStrFormPrint, "print");
    QPushButton* save = button(text::kStrFormSave, "save");
    QPushButton* copy = button(text::kStrFormCopy, "copy");
    QPushButton* mail = button(text::kStrFormMail, "mail");
    QPushButton* cancel = button(text::kStrCancelAmp, "cancel");
    connect(print, &QPushButton::clicked, this, &InfoFormDialog::Print);
    connect(save, &QPushButton::clicked, this, &InfoFormDialog::Save);
    connect(copy, &QPushButton::clicked, this, &InfoFormDialog::Copy);
    connect(mail, &QPushButton::clicked, this, &InfoFormDialog::Mail);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addWidget(fieldsBox, 1);
    auto* right = new QVBoxLayout;
    auto* previewLabel = new QLabel(S(text::kStrFormPreview), this);
    previewLabel->setBuddy(preview_);
    right->addWidget(previewLabel);
    right->addWidget(preview_, 1);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {print, save, copy, mail})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    // No signal has filled the preview yet, so the first text is made by hand once all the fields
    // are in place.
    Update();
    // With characters 8 pixels wide and 16 high, 400 by 260 dialog units are 400 * 8 / 4 = 800 by
    // 260 * 16 / 8 = 520 pixels, less on a small screen. The size is set before centring, which
    // depends on it.
    resize(FitToScreen(this, DialogUnitsToPixels(this, 400, 260)));
    CenterWindow(this, owner);
}

// Keeps the string number and not the loaded label, because the title is needed twice: here for
// the label on the screen and in Text, where FormLabel prepares it for the plain text. `value` is
// called again for each new text, so it must read the editor and not a saved copy.
void InfoFormDialog::AddField(int title, QWidget* editor, std::function<QString()> value) {
    auto* label = new QLabel(S(title), this);
    label->setBuddy(editor);
    fieldsLayout_->addRow(label, editor);
    fields_.push_back({title, std::move(value)});
}

// Puts the date first, though it has no editor, and then the fields in the order they were added.
// The date is taken at each call, so a form left open past midnight gets the new day with the next
// text made.
QString InfoFormDialog::Text() const {
    std::vector<FormField> fields;
    fields.push_back({FormLabel(text::LoadString(text::kStrFormDate)),
                      QDate::currentDate().toString(Qt::ISODate).toStdString()});
    for (const Field& f : fields_)
        fields.push_back({FormLabel(text::LoadString(f.title)), f.value().toStdString()});
    return Q(ComposeInfoForm(text::LoadString(form_ == InfoForm::Order ? text::kStrOrderHeading
                                                                       : text::kStrReportHeading),
                             fields));
}

// Replaces the whole preview at each change. The preview comes straight from TextBox and is not
// connected to this method, so setting its text does not call Update again.
void InfoFormDialog::Update() {
    preview_->setPlainText(Text());
}

void InfoFormDialog::Print() {
    QPrinter printer;
    // The printer object lives only for this call, so the set-up is asked for each time.
    if (!setUpPrinter(printer, this))
        return;
    QTextDocument document;
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document.setPlainText(Text());
    document.print(&printer);
}

void InfoFormDialog::Save() {
    const QString path = chooseFile(this);
    if (path.isEmpty())
        return;
    // The status line appears only after a successful save; a failure goes through the host and
    // leaves the line as it was.
    if (Reported(host_, SaveFormText("OnSave", path.toStdString(), Text().toStdString()))) {
        status_->setText(F(text::kStrFormSaved, {path.toStdString()}));
        status_->show();
    }
}

void InfoFormDialog::Copy() {
    QGuiApplication::clipboard()->setText(Text());
}

void InfoFormDialog::Mail() {
    // Tested before the mail dialog opens, so the user is not asked to fill in a mail that cannot
    // be sent; the warning names the mail program from the settings.
    if (!MailAvailable()) {
        QMessageBox::warning(this, S(text::kStrMailCaption),
                             F(text::kStrMailUnavailable, {App().current.general.mailProgram}));
        return;
    }
    const GeneralSettings& g = App().current.general;
    MailPreset preset;
    preset.to = Q(form_ == InfoForm::Order ? g.orderAddress : g.reportAddress);
    preset.subject = windowTitle();
    // The form travels as the note of the mail, which is why the file list is empty and
    // attachments are not required. The text is taken once, before the mail dialog opens.
    preset.note = Text();
    preset.needsAttachments = false;
    FileList none;
    MailDialog dialog(this, none, preset);
    dialog.exec();
}

// Offers the same methods as the row of buttons, so a change to one of them holds for both ways
// in.
void InfoFormDialog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(S(text::kStrFormPrint), this, &InfoFormDialog::Print);
    menu.addAction(S(text::kStrFormSave), this, &InfoFormDialog::Save);
    menu.addAction(S(text::kStrFormCopy), this, &InfoFormDialog::Copy);
    menu.addAction(S(text::kStrFormMail), this, &InfoFormDialog::Mail);
    menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
    menu.addSeparator();
    AddAboutAndHelp(menu);
    menu.exec(event->globalPos());
}

// Blocks until the form is closed. The fields live only in this dialog, so what was typed is gone
// afterwards unless it was printed, saved, copied or mailed.
void RunInfoForm(QWidget* owner, InfoForm form) {
    InfoFormDialog dialog(owner, form);
    dialog.exec();
}

} // namespace vaultine::gui
