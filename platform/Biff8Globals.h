#pragma once
#include "platform/Biff8Stream.h"

class Workbook;

// Writes the workbook globals substream; BOUNDSHEET names `sheetStart` as the stream position
// of the sheet's BOF.
void WriteBiff8Globals(const Workbook& workbook, Biff8Stream& out, uint32_t sheetStart);
