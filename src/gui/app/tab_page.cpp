#include "gui/app/tab_page.h"

#include "core/config/app_state.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QAction>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <qdrawutil.h>

namespace vaultine::gui {

namespace {

std::array<int, 4> rememberedPositions = {5, 5, 5, 5};

// The moving view's source origin and step, shared by all pages.
QPoint origin(0, 0);
QPoint stepDirection(1, 1);

// The emblem's side in the moving view's picture.
int EmblemSide(QSize picture) {
    return std::max(8, std::min(picture.width(), picture.height()) * 3 / 5);
}

} // namespace

std::vector<PageButton> TabPage::ButtonsOf(int index) {
    using namespace text;
    switch (index) {
    case 0:
        return {{2020, kStrBtnEncryptionWizard, kStrDescEncryptionWizard, ":/icons/encrypt.svg"},
                {2021, kStrBtnDecryptionWizard, kStrDescDecryptionWizard, ":/icons/decrypt.svg"},
                {2022, kStrBtnWipeWizard, kStrDescWipeWizard, ":/icons/wipe.svg"}};
    case 1:
        return {{2030, kStrBtnEncryptionSettings, kStrDescEncryptionSettings,
                 ":/icons/settings-encrypt.svg"},
                {2031, kStrBtnDecryptionSettings, kStrDescDecryptionSettings,
                 ":/icons/settings-decrypt.svg"},
                {2032, kStrBtnWipeSettings, kStrDescWipeSettings, ":/icons/settings-wipe.svg"},
                {2033, kStrBtnLoginPassword, kStrDescLoginPassword, ":/icons/password.svg"},
                {2034, kStrBtnKeyFile, kStrDescKeyFile, ":/icons/keyfile.svg"}};
    case 2:
        return {{2040, kStrBtnViewLogFile, kStrDescViewLogFile, ":/icons/log.svg"},
                {2041, kStrBtnViewRegistry, kStrDescViewRegistry, ":/icons/registry.svg"}};
    default:
        return {{kHelpContents, kStrBtnHelpContents, kStrDescHelpContents, ":/icons/help.svg"},
                {2052, kStrBtnOrderForm, kStrDescOrderForm, ":/icons/form-order.svg"},
                {2053, kStrBtnBugReport, kStrDescBugReport, ":/icons/form-report.svg"},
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

TabPage::TabPage(int index, const std::vector<QAction*>& actions, QWidget* parent)
    : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("page%1").arg(index));
    const QSize margin = DialogUnitsToPixels(this, 5, 5);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
    outer->setSpacing(DialogUnitsToPixels(this, 8, 0).width());

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    view_ = new QLabel(this);
    view_->setObjectName("view");
    view_->setFixedWidth(DialogUnitsToPixels(this, 95, 0).width());
    view_->setMinimumHeight(DialogUnitsToPixels(this, 0, 40).height());
    view_->setMaximumHeight(DialogUnitsToPixels(this, 0, 180).height());
    view_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    left->addWidget(view_, 1);
    trackbar_ = new QSlider(Qt::Horizontal, this);
    trackbar_->setObjectName("trackbar");
    trackbar_->setRange(0, 10);
    trackbar_->setTickPosition(QSlider::TicksBelow);
    trackbar_->setPageStep(1);
    trackbar_->setFixedWidth(view_->width());
    trackbar_->setToolTip(S(text::kStrViewSpeedTip));
    trackbar_->setAccessibleName(S(text::kStrViewSpeed));
    trackbar_->setAccessibleDescription(S(text::kStrViewSpeedTip));
    const int start = App().pageSliderStart;
    trackbar_->setValue(start >= 0 ? start : rememberedPositions.at(index));
    lastPosition_ = trackbar_->value();
    auto* speed = new QLabel(S(text::kStrViewSpeed), this);
    speed->setObjectName("speedLabel");
    speed->setBuddy(trackbar_);
    left->addWidget(speed);
    left->addWidget(trackbar_);
    outer->addLayout(left);

    // The rows stand 40 dialog units apart where there is room, closer where there is not.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    const QSize buttonSize = DialogUnitsToPixels(this, 30, 26);
    const int rowGap = DialogUnitsToPixels(this, 0, 14).height();
    const std::vector<PageButton> pageButtons = ButtonsOf(index);
    Q_ASSERT(actions.size() >= pageButtons.size());
    for (const PageButton& b : pageButtons) {
        if (!buttons_.empty())
            rows->addSpacerItem(
                new QSpacerItem(0, rowGap, QSizePolicy::Minimum, QSizePolicy::Maximum));
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("cmd%1").arg(b.command));
        button->setIcon(QIcon(b.icon));
        button->setIconSize(buttonSize * 0.8);
        button->setFixedSize(buttonSize);
        button->setToolTip(S(b.titleString).remove('&'));
        button->setAccessibleName(S(b.titleString).remove('&'));
        connect(button, &QToolButton::clicked, actions.at(buttons_.size()), &QAction::trigger);
        auto* title = new QLabel(S(b.titleString), this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setBuddy(button);
        auto* description =
            new QLabel(b.descriptionString ? S(b.descriptionString) : QString(), this);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(title);
        texts->addWidget(description);
        texts->addStretch();
        auto* row = new QHBoxLayout;
        row->setSpacing(DialogUnitsToPixels(this, 6, 0).width());
        row->addWidget(button, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        rows->addLayout(row);
        buttons_.push_back(button);
    }
    rows->addStretch(1);
    outer->addLayout(rows, 1);

    stepTimer_ = new QTimer(this);
    stepTimer_->setSingleShot(true);
    connect(stepTimer_, &QTimer::timeout, this, &TabPage::Step);
    stepTimer_->start(50);
    pollTimer_ = new QTimer(this);
    connect(pollTimer_, &QTimer::timeout, this, &TabPage::Poll);
    pollTimer_->start(500);
}

void TabPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a small screen the picture buttons give up height before the texts beside them do.
    const QSize full = DialogUnitsToPixels(this, 30, 26);
    const int rows = static_cast<int>(buttons_.size());
    const int room = rows ? (height() - DialogUnitsToPixels(this, 0, 10).height()) / rows : 0;
    const int side = std::clamp(room - 2, full.height() / 2, full.height());
    for (QToolButton* b : buttons_) {
        b->setFixedSize(side == full.height() ? full
                                              : QSize(side * full.width() / full.height(), side));
        b->setIconSize(b->size() * 0.8);
    }
}

TabPage::~TabPage() {
    rememberedPositions.at(index_) = trackbar_->value();
}

bool TabPage::CanGrabScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform == "xcb" || platform == "windows" || platform == "cocoa";
}

QColor TabPage::PanelColour() {
    return QColor(0x2b, 0x34, 0x40);
}

QImage TabPage::DefinedPicture(QSize size, QPoint emblemAt, qreal devicePixelRatio) {
    QImage picture(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(PanelColour());
    const int side = EmblemSide(size);
    QPainter p(&picture);
    p.drawPixmap(emblemAt,
                 QIcon(":/icons/vaultine.svg").pixmap(QSize(side, side), devicePixelRatio));
    return picture;
}

QRect TabPage::viewInside() const {
    return view_->rect().adjusted(10, 10, -10, -10);
}

void TabPage::Step() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect inside = viewInside();
    const qreal ratio = devicePixelRatioF();
    if (inside.isValid()) {
        QPixmap framed(view_->size() * ratio);
        framed.setDevicePixelRatio(ratio);
        framed.fill(palette().window().color());
        QPainter p(&framed);
        // The sunken 3-D frame inside the panel, inset by 5 pixels.
        qDrawWinPanel(&p, view_->rect().adjusted(5, 5, -5, -5), palette(), true);
        QPixmap shot;
        if (CanGrabScreen() && screen)
            shot = screen->grabWindow(0, origin.x(), origin.y(), inside.width(), inside.height());
        QSize area;
        if (!shot.isNull()) {
            p.drawPixmap(inside.topLeft(), shot);
            area = screen->geometry().size() - (view_->size() - QSize(10, 10));
        } else {
            const int side = EmblemSide(inside.size());
            area = inside.size() - QSize(side, side);
            origin.setX(std::clamp(origin.x(), 0, std::max(0, area.width())));
            origin.setY(std::clamp(origin.y(), 0, std::max(0, area.height())));
            p.drawImage(inside.topLeft(), DefinedPicture(inside.size(), origin, ratio));
        }
        p.end();
        view_->setPixmap(framed);
        origin += stepDirection;
        if (origin.x() > area.width() || origin.x() <= 0) {
            origin.setX(std::clamp(origin.x(), 0, std::max(0, area.width())));
            stepDirection.setX(-stepDirection.x());
        }
        if (origin.y() > area.height() || origin.y() <= 0) {
            origin.setY(std::clamp(origin.y(), 0, std::max(0, area.height())));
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
