#pragma once
#include <map>
#include <string>

// Digest -> full path of a program file found with that digest.
using DigestMap = std::map<std::string, std::string>;

// Hashes every regular executable file (any execute bit set; links followed) in `folder`,
// the launcher itself included. Files are hashed in order of file name (byte order), and of
// files with the same content the last in that order is kept. Files that cannot be read are
// left out; a folder that cannot be listed gives an empty map.
DigestMap ScanProgramFolder(const std::string& folder);
