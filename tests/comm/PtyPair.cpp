/*
 * Opens a pseudo-terminal master, unlocks its slave and keeps the slave's path; the master
 * descriptor is closed once, early or at destruction.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

PtyPair::PtyPair()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    m_slavePath = name;
}

PtyPair::~PtyPair()
{
    CloseMaster();
}

void PtyPair::CloseMaster()
{
    if (m_master >= 0) {
        close(m_master);
        // Marking it closed lets the destructor skip a master already closed early.
        m_master = -1;
    }
}
