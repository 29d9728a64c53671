#pragma once
#include <QIcon>

// The tree's three 16-pixel images: 0 the project, 1 the overview and the devices,
// 2 the channels.
QIcon ViewTreeIcon(int image);
