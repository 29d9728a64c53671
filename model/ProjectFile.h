#pragma once
#include <string>

class CProject;
class CXmlDoc;

// Result codes of opening a project file (the frame shows string 10422 + code).
enum ProjectOpenResult {
    kProjectOpenOk = 0,
    kProjectOpenBadFormat = 1,  // not loadable, not well-formed, or no NORBEK_CENTER / PROJ
    kProjectOpenNoDevices = 2,  // COUNT 0, absent or not a number
    kProjectOpenDamaged = 3,    // a DEVICE element or its System is missing
    kProjectOpenNoPath = 5,
    kProjectOpenOtherError = 6,  // no project given
};

// Builds the project file in `doc` (empty) and saves it to `path`; the result of the save.
bool WriteProjectXml(const std::string& path, const CProject& project, CXmlDoc& doc);

// Saves the project to `path`, or to its own path when `path` is empty; clears the
// modified flag on success. False with no project, no path, or a failed write (the
// previous file is then left as it was).
bool SaveProjectFile(const std::string& path, CProject* project);

// Appends the devices of a parsed project document to the project and sets the header
// fields and the serial-setting globals; a ProjectOpenResult. Each device gets back the
// device number its scan gave it, told by the register base in its stored addresses; a
// device stored without a base takes its place in the file's device order, from 1.
int ReadProjectXml(CXmlDoc& doc, CProject& project);

// Opens the file at the project's path; on success the devices are renumbered, the project
// is loaded and the size of the main unit's table is unknown. A ProjectOpenResult.
int OpenProjectFile(CProject* project);
