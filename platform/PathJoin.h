#pragma once
#include <string>

// "folder/name": the one way paths beside the executable are built.
inline std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
