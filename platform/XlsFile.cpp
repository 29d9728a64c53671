#include "platform/XlsFile.h"

#include "platform/AtomicFile.h"
#include "platform/CompoundFile.h"
#include "platform/Workbook.h"

bool WriteXlsFile(const Workbook& workbook, const std::string& path, std::string* error)
{
    return WriteFileAtomically(path, BuildCompoundFile(u"Workbook", workbook.ToBiff8()), error);
}
