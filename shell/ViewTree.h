#pragma once
#include <QTreeWidget>

// The project pane's tree. It reports mouse clicks that hit a node, and asks for a context
// menu with the node under the mouse (null when the menu was asked for from the keyboard).
class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 50001;

    explicit CViewTree(QWidget* parent = nullptr);

    // The node at a point of the viewport when the point is on its icon or text.
    QTreeWidgetItem* HitTest(const QPoint& viewportPoint) const;

signals:
    void nodeClicked(QTreeWidgetItem* item);
    void nodeRightClicked(QTreeWidgetItem* item);
    void nodeDoubleClicked(QTreeWidgetItem* item);
    void contextMenuAsked(QTreeWidgetItem* item, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
