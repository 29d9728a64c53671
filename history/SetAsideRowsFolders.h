#pragma once
#include <string>
#include <vector>

// Where rows spilled from memory may go, in the order tried: beside the database, then the
// user's data folder ($XDG_DATA_HOME, else ~/.local/share, with "TervanaQM6" under it), then the
// temporary folder. Outside the database's folder a spill's name carries a key of the
// database's path, so each database finds its own spills there and no other.

// The path prefixes of spilled files, each followed by a date in a spill's name; the first is
// beside the database.
std::vector<std::string> SpillPrefixes();
// Makes the folder of `prefix` when it is missing (the user's data folder); false when it
// cannot be made.
bool MakeSpillFolder(const std::string& prefix);
