#pragma once
#include <string>

// The folder of the running executable, without a trailing separator. The files the
// program keeps beside itself (settings, database, device profile) are found here.
std::string GetModuleDir();

// Points GetModuleDir at another folder (tests run on copies in a temporary folder);
// an empty text restores the executable's folder.
void SetModuleDirOverride(const std::string& folder);
