#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

class ProgramScan;

// The row that OK starts: the list's current item, or -1 when no item is selected or the
// list's edit field holds text other than that item's name (the user typed into it).
int ChosenEditionRow(int currentIndex, std::string_view editText);

// The file to start for `row`: the scanned file whose digest is the row's expected digest
// (program file name -> digest in `expectedDigests`). Waits for the scan. Nothing for no row,
// a program without an expected digest or an empty one, or no file with that digest.
std::optional<std::string> FindProgramForRow(int row, const std::map<std::string, std::string>& expectedDigests,
                                             ProgramScan& scan);
