#pragma once
#include "dialogs/OverviewLayout.h"

class QAbstractScrollArea;
class QWidget;

// Sizes a page's content and sets its scroll bars' page and line steps.
void ApplyPageScrollSizes(QAbstractScrollArea& area, QWidget& content, const PageScrollSizes& sizes);
