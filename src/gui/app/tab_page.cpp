#include "gui/app/tab_page.h"

#include "core/config/app_state.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/app/window_utils.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <array>

namespace vaultine::gui {

namespace {

QString S(int number) {
    std::string_view s = text::LoadString(number);
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

std::array<int, 4> rememberedPositions = {5, 5, 5, 5};

// The moving view's source origin and step, shared by all pages.
QPoint origin(0, 0);
QPoint stepDirection(1, 1);

} // namespace

std::vector<PageButton> TabPage::ButtonsOf(int index) {
    using namespace text;
    switch (index) {
    case 0:
        return {{2020, kStrBtnEncryptionWizard, kStrDescEncryptionWizard, ":/icons/encrypt.svg"},
                {2021, kStrBtnDecryptionWizard, kStrDescDecryptionWizard, ":/icons/decrypt.svg"},
                {2022, kStrBtnWipeWizard, kStrDescWipeWizard, ":/icons/wipe.svg"}};
    case 1:
        return {
            {2030, kStrBtnEncryptionSettings, kStrDescEncryptionSettings, ":/icons/settings.svg"},
            {2031, kStrBtnDecryptionSettings, kStrDescDecryptionSettings, ":/icons/settings.svg"},
            {2032, kStrBtnWipeSettings, kStrDescWipeSettings, ":/icons/settings.svg"},
            {2033, kStrBtnLoginPassword, kStrDescLoginPassword, ":/icons/password.svg"},
            {2034, kStrBtnKeyFile, kStrDescKeyFile, ":/icons/keyfile.svg"}};
    case 2:
        return {{2040, kStrBtnViewLogFile, kStrDescViewLogFile, ":/icons/log.svg"},
                {2041, kStrBtnViewRegistry, kStrDescViewRegistry, ":/icons/registry.svg"}};
    default:
        return {{2050, kStrBtnHelpContents, kStrDescHelpContents, ":/icons/help.svg"},
                {2052, kStrBtnOrderForm, kStrDescOrderForm, ":/icons/form.svg"},
                {2053, kStrBtnBugReport, kStrDescBugReport, ":/icons/form.svg"},
                {2054, kStrBtnUpdates, kStrDescUpdates, ":/icons/update.svg"}};
    }
}

int TabPage::StepDelay(int position) {
    static constexpr int kDelays[] = {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 1, 1};
    return position >= 0 && position <= 10 ? kDelays[position] : 0;
}

int TabPage::RememberedPosition(int index) {
    return rememberedPositions.at(index);
}

TabPage::TabPage(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("page%1").arg(index));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(DialogUnitsToPixels(this, 5, 5).width(), 6, 6, 6);

    view_ = new QLabel(this);
    view_->setObjectName("view");
    view_->setFixedSize(DialogUnitsToPixels(this, 95, 180));
    view_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view_->setLineWidth(2);
    trackbar_ = new QSlider(Qt::Horizontal, this);
    trackbar_->setObjectName("trackbar");
    trackbar_->setRange(0, 10);
    trackbar_->setTickPosition(QSlider::TicksBelow);
    trackbar_->setPageStep(1);
    trackbar_->setFixedWidth(view_->width());
    const int start = App().pageSliderStart;
    trackbar_->setValue(start >= 0 ? start : rememberedPositions.at(index));
    lastPosition_ = trackbar_->value();
    grid->addWidget(view_, 0, 0, 10, 1, Qt::AlignTop);
    grid->addWidget(trackbar_, 10, 0, Qt::AlignTop);

    int row = 0;
    const QSize buttonSize = DialogUnitsToPixels(this, 30, 26);
    for (const PageButton& b : ButtonsOf(index)) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("cmd%1").arg(b.command));
        button->setIcon(QIcon(b.icon));
        button->setIconSize(buttonSize * 0.8);
        button->setFixedSize(buttonSize);
        button->setToolTip(S(b.titleString).remove('&'));
        connect(button, &QToolButton::clicked, this, [this, c = b.command] { emit command(c); });
        auto* title = new QLabel(S(b.titleString), this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setBuddy(button);
        auto* description =
            new QLabel(b.descriptionString ? S(b.descriptionString) : QString(), this);
        description->setWordWrap(true);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(title);
        texts->addWidget(description);
        grid->addWidget(button, row, 1, 2, 1, Qt::AlignTop);
        grid->addLayout(texts, row, 2, 2, 1, Qt::AlignTop);
        row += 2;
        buttons_.push_back(button);
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(10, 1);

    stepTimer_ = new QTimer(this);
    stepTimer_->setSingleShot(true);
    connect(stepTimer_, &QTimer::timeout, this, &TabPage::Step);
    stepTimer_->start(50);
    pollTimer_ = new QTimer(this);
    connect(pollTimer_, &QTimer::timeout, this, &TabPage::Poll);
    pollTimer_->start(500);
}

TabPage::~TabPage() {
    rememberedPositions.at(index_) = trackbar_->value();
}

void TabPage::Step() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize inner = view_->size() - QSize(20, 20);
    if (screen && inner.isValid()) {
        QPixmap shot = screen->grabWindow(0, origin.x(), origin.y(), inner.width(), inner.height());
        QPixmap framed(view_->size());
        framed.fill(palette().window().color());
        QPainter p(&framed);
        p.drawPixmap(10, 10, shot);
        view_->setPixmap(framed);
        const QRect area = screen->geometry();
        origin += stepDirection;
        const int maxX = area.width() - (view_->width() - 10),
                  maxY = area.height() - (view_->height() - 10);
        if (origin.x() > maxX || origin.x() <= 0) {
            origin.setX(std::clamp(origin.x(), 0, std::max(0, maxX)));
            stepDirection.setX(-stepDirection.x());
        }
        if (origin.y() > maxY || origin.y() <= 0) {
            origin.setY(std::clamp(origin.y(), 0, std::max(0, maxY)));
            stepDirection.setY(-stepDirection.y());
        }
    }
    lastPosition_ = trackbar_->value();
    rememberedPositions.at(index_) = lastPosition_;
    if (int delay = StepDelay(lastPosition_))
        stepTimer_->start(delay);
}

void TabPage::Poll() {
    if (trackbar_->value() != lastPosition_) {
        stepTimer_->stop();
        Step();
    }
}

void TabPage::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

} // namespace vaultine::gui
