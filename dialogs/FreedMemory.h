#pragma once

// Gives the pages malloc keeps free, in every arena, back to the system. A history dialog's
// curves and an export's rows are tens of MB of blocks built on a job's thread and freed at
// once; malloc would keep most of them resident, a little more after each use. It walks every
// arena under its lock and can take tens of ms on a busy machine: call it off the window's
// thread.
void GiveFreedMemoryBack();
