#pragma once
#include "platform/Biff8Stream.h"

class Workbook;

// Writes the workbook globals substream. Returns the position of the sheet's stream-position
// field in BOUNDSHEET, which the caller fills in once the sheet's BOF is placed.
uint32_t WriteBiff8Globals(const Workbook& workbook, Biff8Stream& out);
