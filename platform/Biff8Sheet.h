#pragma once
#include "platform/Biff8Layout.h"
#include "platform/Biff8Stream.h"

class Worksheet;

// Writes the worksheet substream: BOF, INDEX, settings, column widths, DIMENSIONS, the cell
// table in blocks of 32 rows with their DBCELL records, WINDOW2 and EOF. INDEX names the
// positions in `known` (zeros where it has none); `found` gets the positions as written.
void WriteBiff8Sheet(const Worksheet& sheet, Biff8Stream& out, const Biff8Layout& known, Biff8Layout& found);
