#include "launcher/ProgramDigests.h"

namespace {

std::map<std::string, std::string> ExpectedDigestMap()
{
    std::map<std::string, std::string> map;
    for (const ProgramDigest& row : g_programDigests) {
        map[row.programFile] = row.expectedDigest;
    }
    return map;
}

}  // namespace

// g_programDigests is constant-initialised, so it is complete before this runs.
const std::map<std::string, std::string> g_mapExpectedDigest = ExpectedDigestMap();
