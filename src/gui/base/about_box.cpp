#include "gui/base/about_box.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/dialog.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

namespace vaultine::gui {

QString BuildDate() {
    std::tm t{};
    strptime(__DATE__ " " __TIME__, "%b %d %Y %H:%M:%S", &t);
    std::mktime(&t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &t);
    return QString::fromLatin1(buf);
}

namespace {

class AboutBox : public Dialog {
  public:
    explicit AboutBox(QWidget* owner) : Dialog(owner) {
        setWindowTitle(QString::fromUtf8(text::LoadString(text::kStrAboutCaption).data()));
        auto* layout = new QVBoxLayout(this);
        auto* icon = new QLabel(this);
        icon->setPixmap(QIcon(":/icons/vaultine.svg").pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        auto* name =
            new QLabel(QString::fromUtf8(text::LoadString(text::kStrProductName).data()), this);
        QFont f = name->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.6);
        name->setFont(f);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
        auto line = [&](const QString& t) {
            auto* l = new QLabel(t, this);
            l->setAlignment(Qt::AlignCenter);
            l->setObjectName("line");
            layout->addWidget(l);
        };
        line(QString::fromStdString(
            text::FormatString(text::kStrAboutVersion, {kProgramVersion, kProgramBuild})));
        line(QString::fromStdString(
            text::FormatString(text::kStrAboutBuildDate, {BuildDate().toStdString()})));
        auto* www =
            new QPushButton(QString::fromUtf8(text::LoadString(text::kStrWwwServer).data()), this);
        www->setObjectName("www");
        connect(www, &QPushButton::clicked, this, &AboutBox::OpenHomePage);
        auto* ok = new QPushButton(QString::fromUtf8(text::LoadString(text::kStrOk).data()), this);
        ok->setObjectName("ok");
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addWidget(www);
        row->addStretch();
        row->addWidget(ok);
        layout->addLayout(row);
        setFixedSize(
            FitToScreen(this, DialogUnitsToPixels(this, 240, 220)).expandedTo(minimumSizeHint()));
        CenterWindow(this, owner);
        ok->setFocus();
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(QString::fromUtf8(text::LoadString(text::kStrWwwServer).data()), this,
                       &AboutBox::OpenHomePage);
        menu.addAction(QString::fromUtf8(text::LoadString(text::kStrOk).data()), this,
                       &QDialog::accept);
        menu.exec(event->globalPos());
    }

  private:
    // The "Home Page" setting through the desktop's handler of web addresses.
    void OpenHomePage() {
        const QString page = QString::fromStdString(App().current.general.homePage);
        const QUrl url(page, QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http") &&
            QDesktopServices::openUrl(url))
            return;
        QMessageBox::warning(this, S(text::kStrAboutCaption),
                             F(text::kStrNoViewerFor, {page.toStdString()}));
    }
};

} // namespace

void ShowAboutBox(QWidget* owner) {
    QWidget* focus = QApplication::focusWidget();
    AboutBox box(owner);
    box.exec();
    if (focus)
        focus->setFocus();
}

} // namespace vaultine::gui
