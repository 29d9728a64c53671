#pragma once
#include "model/PLCEntity.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The PLC driver catalog, read once at start from "Factory.dll" beside the executable.
class CPLCFactory {
public:
    // Adds the PLCs of the catalog file, read through a temporary copy in the same folder.
    // True when the file has a Drivers root with a PLCS child, whatever the PLCs accepted.
    bool LoadCatalog();

    std::shared_ptr<const CPLCEntity> FindPlc(uint16_t id) const;

    std::string m_strSoftVersion = "1.0";
    std::map<uint16_t, std::shared_ptr<const CPLCEntity>> m_plcs;  // by PLC ID
};

// The process-wide catalog, created empty on the first call.
CPLCFactory* GetPLCFactory();
