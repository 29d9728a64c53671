#pragma once
#include <memory>
#include <string>

class CDevice;

// Golden and broken project files under tests/model/fixtures/project.
std::string ProjectFixture(const std::string& name);

// A device as a bus scan leaves it: device 1 (register base 0x100) with channels 0 and 1
// in use, two parameters on channel 0 (one with a quote and "<" in its name) and none on
// channel 1.
std::shared_ptr<CDevice> MakeSmallDevice();

// The DATE line holds the time of writing; fixtures hold this one.
std::string WithFixedDate(std::string fileText);
