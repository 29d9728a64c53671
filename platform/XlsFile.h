#pragma once
#include <functional>
#include <string>

class Workbook;

// Saves a workbook as an Excel 97-2003 file: the BIFF8 stream "Workbook" in a compound file.
// The file is written beside `path` under a temporary name and renamed over it only when
// complete, so a failure leaves any previous file untouched; `error` (when given) says why.
// `cancel` (may be empty) is asked before the file is built, between chunks of its bytes and
// once they are flushed; a true answer leaves nothing on disk and fails the save.
using XlsCancelCheck = std::function<bool()>;
bool WriteXlsFile(const Workbook& workbook, const std::string& path, std::string* error = nullptr,
                  const XlsCancelCheck& cancel = {});
