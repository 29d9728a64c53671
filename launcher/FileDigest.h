#pragma once
#include <string>

// MD5 of the file's content as 32 lower-case hexadecimal characters; empty when the file
// cannot be opened or read to its end.
std::string GetFileMD5(const std::string& path);
