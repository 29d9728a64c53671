/*
 * The shared current device and channel start empty until a caller sets them.
 */
#include "dialogs/CurrentSelection.h"

std::shared_ptr<CDevice> g_pCurDevice;
ChannelRef g_pCurChannel;
