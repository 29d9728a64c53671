/*
 * A single-column tree that narrows mouse hits to a node's icon and text and reports them through
 * its own signals. Right presses are consumed here and never reach the base class; left releases
 * and double clicks go to the base class first, then emit for a hit node. A context-menu request
 * carries the hit node only when it comes from the mouse.
 */
#include "shell/ViewTree.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("classViewTree"));
    setProperty("controlId", kControlId);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Double clicks only emit nodeDoubleClicked and never toggle expansion.
    setExpandsOnDoubleClick(false);
}

QTreeWidgetItem* CViewTree::HitTest(const QPoint& viewportPoint) const
{
    QTreeWidgetItem* item = itemAt(viewportPoint);
    if (!item) {
        return nullptr;
    }
    // Icon and text only: not the expand arrow to their left, nor the blank part of the row
    // to their right.
    const QRect row = visualItemRect(item);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(item->text(0));
    // The hit area ends at the icon width, plus 8 pixels, plus the text's advance past the row's
    // left edge. For example, 16 + 8 + 40 = 64 pixels for a 40-pixel label.
    const int right = row.left() + iconSize().width() + 8 + textWidth;
    return viewportPoint.x() >= row.left() && viewportPoint.x() <= right ? item : nullptr;
}

void CViewTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = HitTest(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (item) {
            setCurrentItem(item);
            emit nodeRightClicked(item);
        }
        // A right press on blank space is accepted too, so the base class never changes the
        // selection on a right press.
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CViewTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = HitTest(event->position().toPoint())) {
            setCurrentItem(item);
            emit nodeClicked(item);
        }
    }
}

void CViewTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = HitTest(event->position().toPoint())) {
            emit nodeDoubleClicked(item);
        }
    }
}

void CViewTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    if (event->reason() == QContextMenuEvent::Mouse) {
        item = HitTest(event->pos());
        if (item) {
            setCurrentItem(item);
        }
    }
    setFocus();
    emit contextMenuAsked(item, event->globalPos());
}
