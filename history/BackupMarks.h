#pragma once
#include <string>

// A backup in progress marks its part file with a file beside the database
// ("-backup-XXXXXX", naming the part file) and holds a lock on the mark while it runs, so the
// part file of a killed backup, in whatever folder the user chose, is found and removed at the
// next start.
class BackupMark {
public:
    // Makes the mark and the new, empty part file `target` + ".part-XXXXXX" that it names;
    // `Part()` is empty (errno set) when no part file can be made. When no mark can be made (the
    // database's folder cannot be written) the part file is made all the same.
    explicit BackupMark(const std::string& target);
    // Removes the mark; the part file is the backup's to rename or remove.
    ~BackupMark();
    BackupMark(const BackupMark&) = delete;
    BackupMark& operator=(const BackupMark&) = delete;

    const std::string& Part() const { return m_part; }

private:
    bool MakeMarkedPart(const std::string& target);
    void ReleaseMark();

    int m_fd = -1;
    std::string m_mark;
    std::string m_part;
};

// Removes the part files (and their journals) of marks that no running backup holds, and the
// marks.
void RemoveKilledBackupParts();
