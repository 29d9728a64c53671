#pragma once
#include "model/MainUnitTable.h"

#include <memory>
#include <string>
#include <vector>

class CDevice;

// How the main unit's table differs from the project's devices, one line per device in
// device-number order: a device the table does not list (or lists empty), fewer or more
// channels, another model code, and an entry the project lacks. Empty when they agree.
std::vector<std::string> TableDifferences(const std::vector<MainUnitEntry>& table,
                                          const std::vector<std::shared_ptr<CDevice>>& devices);
