/*
 * Provides CUpDownCtrl, a pair of arrow buttons beside a line edit that step the edit's number by
 * one within a range that can wrap; Up and Down keys typed in the edit step it too. The value
 * lives only as the edit's text: SetPos32 writes it, GetPos32 parses it, and Step goes through
 * both.
 */
#include "dialogs/DlgSetChartUpDown.h"

#include "platform/Win32Number.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* MakeArrow(Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // The arrows never take the focus, so clicking them leaves it in the edit; holding one repeats
    // the step.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 11);
    return button;
}

}  // namespace

CUpDownCtrl::CUpDownCtrl(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), m_pBuddy(buddy), m_btnUp(MakeArrow(Qt::UpArrow, this)), m_btnDown(MakeArrow(Qt::DownArrow, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_btnUp);
    layout->addWidget(m_btnDown);
    connect(m_btnUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_btnDown, &QToolButton::clicked, this, [this] { Step(-1); });
    m_pBuddy->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pBuddy->installEventFilter(this);
    // Focus given to the control goes to the edit.
    setFocusProxy(m_pBuddy);
}

void CUpDownCtrl::SetRange32(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
}

void CUpDownCtrl::SetPos32(int position)
{
    m_pBuddy->setText(QString::number(position));
}

int CUpDownCtrl::GetPos32() const
{
    // Parsed from the text each time, so a typed value counts at the next step.
    return AtoI32(m_pBuddy->text().toStdString().c_str());
}

void CUpDownCtrl::Step(int delta)
{
    // Summed in 64 bits so a step from the largest int cannot overflow. Range 2 to 120 with wrap:
    // 120 plus one gives 2, and a typed 500 stepped up also gives 2; without wrap both give 120.
    const int64_t next = static_cast<int64_t>(GetPos32()) + delta;
    if (next > m_nUpper) {
        SetPos32(m_bWrap ? m_nLower : m_nUpper);
    } else if (next < m_nLower) {
        SetPos32(m_bWrap ? m_nUpper : m_nLower);
    } else {
        SetPos32(static_cast<int>(next));
    }
}

bool CUpDownCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBuddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Returning true consumes the key, so the edit does not also act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
