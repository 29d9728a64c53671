/*
 * Keeps a PLC's register list ordered by type name and free of duplicates. CompareTypeNames
 * converts both names to code page 936 and compares them byte by byte, and InsertRegisterSorted
 * uses it in a linear scan to find where each new register goes.
 */
#include "model/PLCRegister.h"

#include "platform/Cp936.h"

#include <cctype>

// Only Addr starts visible and takes the full 16-bit range; SubAddr and ShiftAddr keep the 8-bit
// default limit.
CPLCRegister::CPLCRegister()
{
    m_addr.visible = true;
    m_addr.maxValue = 0xFFFF;
}

int CompareTypeNames(const std::string& a, const std::string& b)
{
    const std::string left = Utf8ToCp936(a);
    const std::string right = Utf8ToCp936(b);
    size_t i = 0;
    for (; i < left.size() && i < right.size(); ++i) {
        unsigned char l = static_cast<unsigned char>(left[i]);
        unsigned char r = static_cast<unsigned char>(right[i]);
        if (l == r && IsCp936LeadByte(l) && i + 1 < left.size() && i + 1 < right.size()) {
            // A double-byte character is compared whole, without case folding of its trail byte.
            ++i;
            l = static_cast<unsigned char>(left[i]);
            r = static_cast<unsigned char>(right[i]);
        } else if (l < 0x80 && r < 0x80) {
            l = static_cast<unsigned char>(std::tolower(l));
            r = static_cast<unsigned char>(std::tolower(r));
        }
        if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    // All shared bytes matched, so the shorter name sorts first: "ab" against "AB1" gives -1.
    return i < left.size() ? 1 : -1;
}

bool InsertRegisterSorted(PlcRegisterList& list, std::unique_ptr<CPLCRegister>& plcRegister)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        const int order = CompareTypeNames(plcRegister->m_strTypeName, (*it)->m_strTypeName);
        if (order == 0) {
            // The caller keeps ownership of the rejected register.
            return false;
        }
        if (order < 0) {
            list.insert(it, std::move(plcRegister));
            return true;
        }
    }
    list.push_back(std::move(plcRegister));
    return true;
}
