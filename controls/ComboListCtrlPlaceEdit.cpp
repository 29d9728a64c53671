#include "controls/ComboListCtrlPlaceEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

CMTPlaceEdit::CMTPlaceEdit(QWidget* focusOwner, QWidget* parent) : QLineEdit(parent), m_focusOwner(focusOwner)
{
    setFrame(false);
    setAcceptDrops(false); // no text arrives by drag and drop either
    hide();
}

void CMTPlaceEdit::Begin(int row, int column, const QString& initialText, const QRect& cell)
{
    m_row = row;
    m_column = column;
    m_initialText = initialText;
    m_cancelled = false;
    setGeometry(cell);
    setText(initialText);
    selectAll();
    m_open = true;
    show();
    setFocus(Qt::MouseFocusReason);
}

void CMTPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        m_cancelled = true;
        m_focusOwner->setFocus(Qt::OtherFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_focusOwner->setFocus(Qt::OtherFocusReason);
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Paste))
        return; // Ctrl+V, Shift+Insert and the like paste nothing
    QLineEdit::keyPressEvent(event);
}

bool CMTPlaceEdit::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab leave the editor as Enter does, rather than move the list's current cell.
    m_focusOwner->setFocus(Qt::TabFocusReason);
    return true;
}

void CMTPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the editor's own context menu) takes no focus from the edit.
    if (event->reason() != Qt::PopupFocusReason)
        End();
}

void CMTPlaceEdit::End()
{
    if (!m_open)
        return;
    m_open = false;
    const QString finalText = m_cancelled ? m_initialText : text();
    hide();
    emit editEnded(m_row, m_column, finalText, !m_cancelled && isModified());
}

void CMTPlaceEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        return; // no pasting of the primary selection
    QLineEdit::mousePressEvent(event);
}

void CMTPlaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(event);
}

void CMTPlaceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    DisablePasteAction(*menu);
    menu->popup(event->globalPos());
}

void DisablePasteAction(QMenu& menu)
{
    // The standard menu names its entry with the line edit's own translation of "&Paste",
    // followed by a tab and the shortcut where the platform shows shortcuts in menus.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == paste)
            action->setEnabled(false);
    }
}
