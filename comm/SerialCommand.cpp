#include "comm/SerialCommand.h"

#include "comm/ComPort.h"
#include "framework/Messages.h"

CSerialCommandBase::~CSerialCommandBase() = default;

void CSerialCommandBase::PostLinkStateChanged() const
{
    if (m_pNotify) {
        m_pNotify->Post(WM_LINK_STATE_CHANGED, 0, 0);
    }
}

void OpenCommandPort()
{
    // The result is not used: every device operation tests the port itself.
    OpenSharedComPort();
}

void CloseCommandPort()
{
    CloseSharedComPort();
}
