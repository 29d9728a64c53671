#pragma once
#include "launcher/EditionTable.h"

#include <map>
#include <string>

struct ProgramDigest {
    const char* programFile;
    const char* expectedDigest;  // 32 lower-case hexadecimal characters; empty: matches no file
};

// The MD5 digest of each program shipped beside the launcher, in row order. The build
// generates this table from the programs it links (GenerateProgramDigests.cmake).
extern const ProgramDigest g_programDigests[kEditionCount];

// Program file name -> expected digest, filled from g_programDigests.
extern const std::map<std::string, std::string> g_mapExpectedDigest;
