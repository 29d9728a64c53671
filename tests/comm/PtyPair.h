#pragma once
#include <string>

// A bare pseudo-terminal for tests that play the far end themselves: the test holds the
// master descriptor, the code under test opens the slave's path.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int MasterFd() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }
    // Closes the master early, as an unplugged adapter would vanish.
    void CloseMaster();

private:
    int m_master = -1;
    std::string m_slavePath;
};
