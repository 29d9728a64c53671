#pragma once
#include <utility>

// Marks a hand-off between threads that travels through Qt's event queue, which
// ThreadSanitizer cannot follow (Qt is not built with it): what a thread wrote before
// HandOffRelease(object) happens before what another thread reads after
// HandOffAcquire(object). Compiles to nothing without ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

inline void HandOffRelease(const void* object)
{
    __tsan_release(const_cast<void*>(object));
}

inline void HandOffAcquire(const void* object)
{
    __tsan_acquire(const_cast<void*>(object));
}
#else
inline void HandOffRelease(const void*) {}
inline void HandOffAcquire(const void*) {}
#endif

// A callable handed to another thread through Qt's queue (QMetaObject::invokeMethod): every
// copy or move releases what the sending thread wrote, the call and the destruction acquire
// it on the object's own address, so the callable's body is checked like any other code.
template <typename Function>
class HandedOff {
public:
    explicit HandedOff(Function function) : m_function(std::move(function)) { HandOffRelease(this); }
    HandedOff(const HandedOff& other) : m_function(other.m_function) { HandOffRelease(this); }
    HandedOff(HandedOff&& other) noexcept : m_function(std::move(other.m_function)) { HandOffRelease(this); }
    HandedOff& operator=(const HandedOff&) = delete;
    HandedOff& operator=(HandedOff&&) = delete;
    ~HandedOff() { HandOffAcquire(this); }

    // Released again after the call: the thread that drops the last reference (the poster,
    // when Qt lets go of the queued call after it ran) destroys what the call read.
    void operator()()
    {
        HandOffAcquire(this);
        m_function();
        HandOffRelease(this);
    }

private:
    Function m_function;
};
