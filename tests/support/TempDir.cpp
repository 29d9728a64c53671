/*
 * Creates a uniquely named temporary directory, with an empty path on failure, and deletes it with
 * its contents on destruction.
 */
#include "TempDir.h"

#include <cstdlib>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tervana-XXXXXX").string();
    m_path = mkdtemp(pattern.data()) ? pattern : std::string();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!m_path.empty()) {
        std::filesystem::remove_all(m_path, ignored);
    }
}
