/*
 * Record type codes, substream types and two helpers that write whole records through Biff8Stream.
 * Each helper opens a record with BeginRecord and closes it with EndRecord, so the stream fills in
 * the length. The enum values go straight into the 2-byte type field.
 */
#pragma once
#include "platform/Biff8Stream.h"

#include <cstdint>

// Record types of the BIFF8 records this writer emits.
namespace biff8 {

enum RecordType : uint16_t {
    kEof = 0x000A,
    kCalcCount = 0x000C,
    kCalcMode = 0x000D,
    kCalcPrecision = 0x000E,
    kRefMode = 0x000F,
    kDelta = 0x0010,
    kIteration = 0x0011,
    kProtect = 0x0012,
    kPassword = 0x0013,
    kHeader = 0x0014,
    kFooter = 0x0015,
    kWindowProtect = 0x0019,
    kDate1904 = 0x0022,
    kPrintHeaders = 0x002A,
    kPrintGridlines = 0x002B,
    kFont = 0x0031,
    kWindow1 = 0x003D,
    kBackup = 0x0040,
    kCodePage = 0x0042,
    kDefColWidth = 0x0055,
    kWriteAccess = 0x005C,
    kSaveRecalc = 0x005F,
    kColInfo = 0x007D,
    kGuts = 0x0080,
    kWsBool = 0x0081,
    kGridSet = 0x0082,
    kHCenter = 0x0083,
    kVCenter = 0x0084,
    kBoundSheet = 0x0085,
    kCountry = 0x008C,
    kHideObj = 0x008D,
    kSetup = 0x00A1,
    kMms = 0x00C1,
    kDbCell = 0x00D7,
    kBookBool = 0x00DA,
    kXf = 0x00E0,
    kInterfaceHdr = 0x00E1,
    kInterfaceEnd = 0x00E2,
    kLabelSst = 0x00FD,
    kRrTabId = 0x013D,
    kUsesElfs = 0x0160,
    kDsf = 0x0161,
    kProt4Rev = 0x01AF,
    kRefreshAll = 0x01B7,
    kProt4RevPass = 0x01BC,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kIndex = 0x020B,
    kDefaultRowHeight = 0x0225,
    kWindow2 = 0x023E,
    kStyle = 0x0293,
    kFormat = 0x041E,
    kBof = 0x0809,
};

enum SubstreamType : uint16_t { kGlobalsSubstream = 0x0005, kWorksheetSubstream = 0x0010 };

constexpr uint16_t kCodePageUtf16 = 1200;
// The same height is written in the sheet's DEFAULTROWHEIGHT record and in every ROW record.
constexpr uint16_t kDefaultRowHeightTwips = 0x00FF;

// BOF of a BIFF8 substream. Returns the record's position.
inline uint32_t WriteBof(Biff8Stream& out, SubstreamType type)
{
    // The data is 2+2+2+2+4+4 = 16 bytes, so the whole BOF takes 20 bytes of the stream. The
    // position returned is that of its 4-byte header, which is what BOUNDSHEET names for a sheet.
    const uint32_t position = out.BeginRecord(kBof);
    out.U16(0x0600);  // BIFF8
    out.U16(type);
    out.U16(0x0DBB);  // build
    out.U16(0x07CC);  // build year
    out.U32(0x00000001);  // saved on Windows
    out.U32(0x00000006);  // lowest BIFF version that can read the file
    out.EndRecord();
    return position;
}

// Writes a record with two data bytes, six bytes in all.
inline void WriteU16Record(Biff8Stream& out, RecordType type, uint16_t value)
{
    out.BeginRecord(type);
    out.U16(value);
    out.EndRecord();
}

}  // namespace biff8
