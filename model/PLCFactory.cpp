#include "model/PLCFactory.h"

#include "model/PLCReaders.h"
#include "model/XmlDoc.h"
#include "platform/AtomicFile.h"
#include "platform/Cp936.h"
#include "platform/ModuleDir.h"
#include "platform/PathJoin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// "hh_mm_ss" of the local time now (-1 for each field when it cannot be determined).
std::string TemporaryCopyStem()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    int hour = -1;
    int minute = -1;
    int second = -1;
    if (localtime_r(&now, &local)) {
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    char stem[64];
    std::snprintf(stem, sizeof stem, "%04d_%02d_%02d", hour, minute, second);
    return stem;
}

// Creates "<stem>.dll" in `folder`, or "<stem>_XXXXXX.dll" with a unique XXXXXX when a file
// of the first name exists: a file this call did not create is never overwritten (and so
// never deleted afterwards). The new file's path goes to `path`; -1 when none was created.
int CreateTemporaryCopy(const std::string& folder, const std::string& stem, std::string& path)
{
    path = JoinPath(folder, stem + ".dll");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    constexpr int kSuffixLength = 4;  // ".dll"
    path = JoinPath(folder, stem + "_XXXXXX.dll");
    return mkostemps(path.data(), kSuffixLength, O_CLOEXEC);
}

// Copies `source` to a new temporary file in `folder`; its path, or empty on failure.
std::string CopyToTemporaryFile(const std::string& source, const std::string& folder)
{
    std::string bytes;
    if (!ReadWholeFile(source, bytes)) {
        return {};
    }
    std::string target;
    const int fd = CreateTemporaryCopy(folder, TemporaryCopyStem(), target);
    if (fd < 0) {
        return {};
    }
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(target.c_str());
        return {};
    }
    return target;
}

}  // namespace

std::shared_ptr<const CPLCEntity> CPLCFactory::FindPlc(uint16_t id) const
{
    const auto it = m_plcs.find(id);
    return it == m_plcs.end() ? nullptr : it->second;
}

bool CPLCFactory::LoadCatalog()
{
    const std::string folder = GetModuleDir();
    const std::string copy = CopyToTemporaryFile(JoinPath(folder, "Factory.dll"), folder);
    if (copy.empty()) {
        return false;
    }
    bool result = false;
    CXmlDoc doc;
    if (doc.LoadFromFile(copy) && doc.ParseDocument() && doc.FindElement("Drivers")) {
        m_strSoftVersion = Cp936ToUtf8(doc.GetAttrib("SoftVersion"));
        if (doc.FindChild("PLCS")) {
            result = true;
            doc.EnterElement();
            while (doc.FindChild("PLC")) {
                auto entity = std::make_shared<CPLCEntity>();
                if (ReadPlc(doc, *entity, *this)) {
                    m_plcs[entity->m_nId] = std::move(entity);
                }
            }
            doc.LeaveElement();
        }
    }
    unlink(copy.c_str());
    return result;
}

CPLCFactory* GetPLCFactory()
{
    static CPLCFactory factory;
    return &factory;
}
