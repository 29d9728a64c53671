#pragma once
#include "dialogs/SerialPortChoice.h"

#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The machine's serial ports for a test: a sysfs tree without ports, plus the entries of
// TERVANA_COM_MAP ("Serial Port (COMn)") whose nodes are files made here.
class FakeSerialPorts {
public:
    FakeSerialPorts()
    {
        std::filesystem::create_directories(m_sys.File("class/tty"));
        SetSerialPortSysRootForTests(m_sys.Path());
        unsetenv("TERVANA_COM_MAP");
    }
    ~FakeSerialPorts()
    {
        unsetenv("TERVANA_COM_MAP");
        SetSerialPortSysRootForTests("");
    }
    FakeSerialPorts(const FakeSerialPorts&) = delete;
    FakeSerialPorts& operator=(const FakeSerialPorts&) = delete;

    // Adds COM `number`; without a node it is not listed.
    void Add(int number, bool withNode = true)
    {
        const std::string node = m_nodes.File("tty" + std::to_string(number));
        if (withNode) {
            std::ofstream(node).put('\n');
        }
        m_map += (m_map.empty() ? "" : ",") + std::to_string(number) + "=" + node;
        setenv("TERVANA_COM_MAP", m_map.c_str(), 1);
    }
    void BreakSysfs() { SetSerialPortSysRootForTests(m_sys.File("nothing-here")); }

private:
    TempDir m_sys;
    TempDir m_nodes;
    std::string m_map;
};
