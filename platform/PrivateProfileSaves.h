#pragma once
#include <functional>
#include <string>

// The saves of the INI files of PrivateProfile.h. Each save replaces the whole file atomically
// and flushes it to the disk (AtomicFile.h), so a crash leaves the old or the new content.
// A save may be left to a thread of its own, so that its caller never waits for the disk;
// reads in this process see what it wrote from the moment it was asked for.

// The content of the file at `path` as this process last saved or asked to save it; false
// when there is no such content and the file cannot be read.
bool ReadProfileText(const std::string& path, std::string& text);

// Saves `edit` applied to the content that ReadProfileText gives (an empty text for a file
// that cannot be read). With `later`, the save is made on the saver's thread and true is
// returned at once; without it, the file is written before the return: false when it cannot
// be, the previous file then kept. An edit that changes nothing writes nothing.
bool SaveProfileText(const std::string& path, const std::function<std::string(const std::string&)>& edit,
                     bool later);

// Returns once every save asked for so far is done (also run when the process exits).
void FlushProfileSaves();
