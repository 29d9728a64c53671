#pragma once
#include <QProcess>
#include <QString>

// qm6sim on a pseudo-terminal, mapped as a COM port through TERVANA_COM_MAP for the life
// of the object.
class SimulatedBus {
public:
    SimulatedBus(int comNumber, const QStringList& options);
    ~SimulatedBus();
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    bool IsReady() const { return m_ready; }
    // Sends one control command (`qm6sim --help`: faults, silent devices, register values);
    // true when the simulator answered "ok".
    bool Command(const QString& line);

private:
    QProcess m_process;
    bool m_ready = false;
};
