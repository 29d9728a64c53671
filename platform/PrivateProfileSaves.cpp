#include "platform/PrivateProfileSaves.h"

#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

// Content asked to be saved that the file may not hold yet; `version` grows with each edit.
struct Unsaved {
    std::string text;
    uint64_t version = 0;
};

class ProfileSaver {
public:
    // Never destroyed: the saves still asked for are flushed at exit, after static objects may be gone.
    static ProfileSaver& Get()
    {
        static ProfileSaver* const saver = new ProfileSaver;
        return *saver;
    }

    bool Read(const std::string& path, std::string& text)
    {
        {
            std::lock_guard lock(m_lock);
            if (const auto unsaved = m_unsaved.find(path); unsaved != m_unsaved.end()) {
                text = unsaved->second.text;
                return true;
            }
        }
        return ReadWholeFile(path, text);
    }

    bool Save(const std::string& path, const std::function<std::string(const std::string&)>& edit, bool later)
    {
        {
            std::lock_guard lock(m_lock);
            const auto unsaved = m_unsaved.find(path);
            std::string base;
            if (unsaved != m_unsaved.end()) {
                base = unsaved->second.text;
            } else {
                ReadWholeFile(path, base);
            }
            std::string text = edit(base);
            if (text == base && unsaved == m_unsaved.end()) {
                return true;
            }
            m_unsaved[path] = {std::move(text), ++m_versions};
            if (later) {
                StartThread();
                m_queued.insert(path);
                m_wake.notify_one();
                return true;
            }
        }
        return WriteNewest(path);
    }

    void Flush()
    {
        std::unique_lock lock(m_lock);
        m_idle.wait(lock, [this] { return m_queued.empty() && !m_writing; });
    }

private:
    ProfileSaver() = default;

    // Writes the newest content asked for `path`, if the file does not hold it yet; saves of one
    // process replace the file one at a time, so the last one written is the newest.
    bool WriteNewest(const std::string& path)
    {
        std::lock_guard write(m_writeLock);
        Unsaved newest;
        {
            std::lock_guard lock(m_lock);
            const auto unsaved = m_unsaved.find(path);
            if (unsaved == m_unsaved.end()) {
                return true;  // written by an earlier save
            }
            newest = unsaved->second;
        }
        const bool written = WriteFileAtomically(path, newest.text);
        std::lock_guard lock(m_lock);
        // A failed save leaves the file as it was, and reads see the file again.
        const auto unsaved = m_unsaved.find(path);
        if (unsaved != m_unsaved.end() && unsaved->second.version == newest.version) {
            m_unsaved.erase(unsaved);
        }
        return written;
    }

    // A process made by fork() has no thread of its parent's: it starts its own.
    void StartThread()
    {
        if (m_threadProcess == getpid()) {
            return;
        }
        if (m_threadProcess == 0) {
            std::atexit([] { Get().FlushInThreadsProcess(); });
        }
        m_threadProcess = getpid();
        std::thread([this] { Run(); }).detach();
    }

    void FlushInThreadsProcess()
    {
        if (m_threadProcess == getpid()) {
            Flush();
        }
    }

    void Run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queued.empty(); });
            const std::string path = *m_queued.begin();
            m_queued.erase(m_queued.begin());
            m_writing = true;
            lock.unlock();
            WriteNewest(path);
            lock.lock();
            m_writing = false;
            m_idle.notify_all();
        }
    }

    std::mutex m_lock;  // guards the members below but m_writeLock
    std::map<std::string, Unsaved> m_unsaved;
    uint64_t m_versions = 0;
    std::set<std::string> m_queued;  // paths whose save the thread makes
    bool m_writing = false;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    pid_t m_threadProcess = 0;  // the process whose saver thread runs, until it ends
    std::mutex m_writeLock;     // held while a file is replaced
};

}  // namespace

bool ReadProfileText(const std::string& path, std::string& text)
{
    return ProfileSaver::Get().Read(path, text);
}

bool SaveProfileText(const std::string& path, const std::function<std::string(const std::string&)>& edit,
                     bool later)
{
    return ProfileSaver::Get().Save(path, edit, later);
}

void FlushProfileSaves()
{
    ProfileSaver::Get().Flush();
}
