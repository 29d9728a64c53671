#pragma once
#include <optional>
#include <string>
#include <string_view>

// Malloc's memory in transparent huge pages. A window's surface is a block of several MB that
// is allocated anew at each size; in 4 KiB pages its first paint faults it in page by page,
// which costs the window's thread tens of ms on a virtual machine. glibc asks the kernel for
// huge pages only when the GLIBC_TUNABLES variable says so at the process's start, so the
// program starts itself once more with it set.

// The value GLIBC_TUNABLES needs for malloc to ask for huge pages, given its value now (null
// when unset) and the kernel's line of transparent-huge-page modes, the chosen one in brackets
// ("always [madvise] never"). None when nothing is to change: glibc asks only in madvise mode
// (in always mode the kernel gives them unasked), and a hugetlb tunable already set, to any
// value, is kept as it stands.
std::optional<std::string> TunablesForHugePages(const char* tunables, std::string_view thpModes);

// Called first thing in main: replaces the process by the program started anew, the same
// arguments and environment with the tunable added, when TunablesForHugePages says so.
// Returns when there is nothing to change or the new start failed; the program then goes on
// in 4 KiB pages. Under X11 Qt puts a window's surface in a segment of memory shared with the
// X server, which is in 4 KiB pages whatever malloc is told: the new start also sets
// QT_XCB_NO_MITSHM (unless set), so the surface is a block of malloc's heap and Qt sends the
// pixels it changes over the X connection.
void RestartWithHugePages(char** argv);
