#pragma once
#include "SimControl.h"
#include "SimFaults.h"
#include "SimMainUnit.h"
#include "SimOptions.h"
#include "SimPty.h"
#include "SimRequestAssembler.h"

#include <string>

// The simulator's loop: answers requests on the pseudo-terminal and control commands on
// a control descriptor (standard input), until "quit" or the end of the control input.
class SimServer {
public:
    explicit SimServer(const SimOptions& options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    bool Open(std::string& error);
    const std::string& PtyPath() const { return m_pty.slavePath; }
    // Runs until quit or the end of `controlIn`, answering control commands on `controlOut`;
    // with `controlIn` -1, runs until the process is ended.
    void Run(int controlIn, int controlOut);

private:
    void ServeFrame(const std::vector<uint8_t>& request, double arrivedAt);
    // Time on the paced line of `bytes` characters.
    double WireSeconds(size_t bytes) const;
    // The silence of 3.5 characters that ends the request before a reply may begin.
    double TurnaroundSeconds() const;
    // Writes `frame` in pieces as the line carries them from `beginAt` (SimSeconds) on.
    void WriteStreamed(const std::vector<uint8_t>& frame, double beginAt);
    // Reads control input; false at its end or after "quit".
    bool ReadControl(int controlIn, int controlOut);

    SimOptions m_options;
    SimMainUnit m_unit;
    SimFaultQueue m_faults;
    SimRequestAssembler m_assembler;
    SimStats m_stats;
    SimPty m_pty;
    std::string m_controlLine;
};

// Seconds on the steady clock.
double SimSeconds();
