/*
 * Builds the first-launch window: a top-level window of fixed size showing a symbol, a title, one
 * wrapped sentence and a single button. Clicking the button hands CommitmentMode::normal to the
 * callback given at construction. The window never closes itself; whoever supplied the callback
 * decides what happens next.
 */
#include "app/ui/OnboardingWindow.h"

#include "app/shell/SymbolIcons.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace stirwell {

// Qt::Window makes this a top-level window even when a parent widget is given.
OnboardingWindow::OnboardingWindow(std::function<void(CommitmentMode)> onComplete, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("onboarding"));
    setWindowTitle(QStringLiteral("Welcome to Stirwell"));
    setFixedSize(420, 300);
    // The #onboarding selector matches only this window, named just above, so its white background
    // does not cascade onto the labels and button.
    setStyleSheet(QStringLiteral("QWidget#onboarding { background: white; } QLabel { color: #1c1c1e; }"
                                 "QPushButton { background: #30d158; color: white; border: none; border-radius: 18px;"
                                 " padding: 9px 26px; font-size: 15px; font-weight: bold; }"
                                 "QPushButton:hover { background: #28b84c; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 30, 36, 30);
    layout->setSpacing(14);
    auto *icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(renderSymbol(QStringLiteral("figure.walk"), QColor(0x30, 0xd1, 0x58), 56)));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("<b style='font-size:20px'>Welcome to Stirwell</b>"));
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral(
        "Stirwell counts down your work time from the tray and, when a break is due, "
        "covers your screens and invites you to stand up and move."));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto *start = new QPushButton(QStringLiteral("Get Started"));
    start->setObjectName(QStringLiteral("getStarted"));
    start->setCursor(Qt::PointingHandCursor);
    // As default button it is the one Enter presses while the window has focus.
    start->setDefault(true);
    start->setAutoDefault(true);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(text);
    // The stretch takes the height left over in the fixed 300-pixel window, so the button sits at
    // the bottom.
    layout->addStretch();
    layout->addWidget(start, 0, Qt::AlignCenter);
    start->setFocus();
    connect(start, &QPushButton::clicked, this, [this] {
        // Without a callback a click does nothing, and the window stays open.
        if (m_onComplete)
            m_onComplete(CommitmentMode::normal);
    });
}

} // namespace stirwell
