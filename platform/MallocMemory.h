#pragma once

// Fixes malloc's thresholds, once at the program's start. Left to adjust them itself, glibc
// raises the size past which an arena's free top goes back to the system to twice the largest
// mapped block freed so far (up to 64 MB), and malloc_trim gives back no thread arena's top: the
// free tops of the job threads' arenas stay resident, more of them after each use of a history
// dialog. Fixed: blocks up to 32 MB come from the arenas (as glibc's own adjustment has it once
// a picture was freed, so no picture is mapped and faulted in afresh), and a free top over 4 MB
// goes back.
void FixMallocThresholds();

// Gives the pages malloc keeps free, in every arena, back to the system. A history dialog's
// curves and an export's rows are tens of MB of blocks built on a job's thread and freed at
// once; malloc would keep most of them resident, a little more after each use. It walks every
// arena under its lock and can take tens of ms on a busy machine: call it off the window's
// thread.
void GiveFreedMemoryBack();

// Gives the free top of the calling thread's arena back to the system, however small (with
// the thresholds above): a free top under the trim threshold stays resident otherwise, and
// GiveFreedMemoryBack gives back no thread arena's top. Touches no other arena, so a worker
// thread calls it as it goes idle without holding up the window's thread.
void TrimThisThreadsArena();
