#include "model/PLCFactory.h"

#include "model/PLCReaders.h"
#include "model/XmlDoc.h"
#include "platform/AtomicFile.h"
#include "platform/Cp936.h"
#include "platform/ModuleDir.h"
#include "platform/PathJoin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

// "hh_mm_ss.dll" of the local time now (-1 for each field when it cannot be determined).
std::string TemporaryCopyName()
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
    char name[64];
    std::snprintf(name, sizeof name, "%04d_%02d_%02d.dll", hour, minute, second);
    return name;
}

// Copies `source` to `target`, which must not exist yet: a file of that name that this
// call did not create is never overwritten (and so never deleted afterwards).
bool CopyToNewFile(const std::string& source, const std::string& target)
{
    std::string bytes;
    if (!ReadWholeFile(source, bytes)) {
        return false;
    }
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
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
    }
    return written;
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
    const std::string copy = JoinPath(folder, TemporaryCopyName());
    if (!CopyToNewFile(JoinPath(folder, "Factory.dll"), copy)) {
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
