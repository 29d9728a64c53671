/*
 * Runs the qm6sim simulator as a child process and gives tests a handle on it. Its standard input
 * and output are line-based pipes for control, and its serial side is a pty. The constructor waits
 * for "ready" and maps the pty under a COM number in TERVANA_COM_MAP, so the code under test opens
 * it like any port. Command sends one line and reads one answer line; Expect, RequestCount and
 * LastRequest are built on it. OpenPort and ClosePort drive the shared port through the global
 * serial settings.
 */
#include "SimBus.h"

#include "ReadLine.h"

#include "comm/ComPort.h"
#include "model/SerialSettings.h"
#include "platform/SerialPortList.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// The longest wait for one answer line before the simulator is taken to have stopped; ReadLine
// then throws.
constexpr int kAnswerTimeoutMs = 10000;

}  // namespace

std::string RuntimeProgram(const std::string& name)
{
    return std::string(TERVANA_RUNTIME_DIR) + "/" + name;
}

// Puts the new entry first and keeps every other entry except one with the same number, which it
// replaces. Example: map "3=/a,8=/b" with MapComPort(8, "/c") becomes "8=/c,3=/a".
void MapComPort(int number, const std::string& path)
{
    std::string map = std::to_string(number) + "=" + path;
    for (const auto& [other, node] : ParseComMap(ComMapFromEnvironment())) {
        if (other != number) {
            map += "," + std::to_string(other) + "=" + node;
        }
    }
    setenv("TERVANA_COM_MAP", map.c_str(), 1);
}

SimBus::SimBus(const std::vector<std::string>& options, int comNumber) : m_comNumber(comNumber)
{
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the pipe ends out of the child except the two that dup2 installs as its
    // stdin and stdout.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes for qm6sim");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = RuntimeProgram("qm6sim");
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that closing m_toSim gives the simulator end of input,
    // and its exit gives end of file on m_fromSim.
    close(in[0]);
    close(out[1]);
    m_toSim = in[1];
    m_fromSim = out[0];
    if (spawned != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + program);
    }
    // Every line before "ready" is skipped except a "pty " line, which gives the path to map. A
    // silent simulator makes ReadLine throw.
    for (std::string line = ReadLine(); line != "ready"; line = ReadLine()) {
        if (line.rfind("pty ", 0) == 0) {
            m_ptyPath = line.substr(4);
        }
    }
    MapComPort(m_comNumber, m_ptyPath);
}

SimBus::~SimBus()
{
    ClosePort();
    if (m_toSim >= 0) {
        close(m_toSim);  // the end of its control input ends the simulator
    }
    if (m_pid > 0) {
        waitpid(m_pid, nullptr, 0);
    }
    if (m_fromSim >= 0) {
        close(m_fromSim);
    }
}

std::string SimBus::ReadLine()
{
    std::optional<std::string> line = ReadLineFrom(m_fromSim, m_pending, kAnswerTimeoutMs);
    if (!line) {
        throw std::runtime_error("qm6sim stopped answering");
    }
    return *line;
}

std::string SimBus::Command(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(m_toSim, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to qm6sim");
    }
    return ReadLine();
}

void SimBus::Expect(const std::string& line)
{
    const std::string answer = Command(line);
    if (answer.rfind("ok", 0) != 0) {
        throw std::runtime_error("qm6sim refused \"" + line + "\": " + answer);
    }
}

int SimBus::RequestCount()
{
    std::istringstream answer(Command("stats").substr(2));
    int count = 0;
    answer >> count;
    return count;
}

// The search starts at index 3, past "ok " and the count's first digit. Example: "ok 5 01 03 ..."
// finds the space at 4 and returns "01 03 ...". With no text after the count it returns an empty
// string.
std::string SimBus::LastRequest()
{
    const std::string answer = Command("stats");
    const size_t hex = answer.find(' ', 3);
    return hex == std::string::npos ? std::string() : answer.substr(hex + 1);
}

void SimBus::SelectPort(int baudRate)
{
    g_SerialPortNumber = m_comNumber;
    g_SerialBaudRate = baudRate;
    g_SerialDataBits = 8;
    g_SerialParity = 0;
    g_SerialStopBits = 0;
}

COMM_RESULT SimBus::OpenPort(int baudRate)
{
    ClosePort();
    SelectPort(baudRate);
    return OpenSharedComPort();
}

void SimBus::ClosePort()
{
    CloseSharedComPort();
}
