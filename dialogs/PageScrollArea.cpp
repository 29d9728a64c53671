/*
 * Resizes the content to the full layout and sets both scroll bars' page and line steps from one
 * PageScrollSizes.
 */
#include "dialogs/PageScrollArea.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

void ApplyPageScrollSizes(QAbstractScrollArea& area, QWidget& content, const PageScrollSizes& sizes)
{
    content.resize(sizes.total);
    area.horizontalScrollBar()->setPageStep(sizes.page.width());
    area.horizontalScrollBar()->setSingleStep(sizes.line.width());
    area.verticalScrollBar()->setPageStep(sizes.page.height());
    area.verticalScrollBar()->setSingleStep(sizes.line.height());
}
