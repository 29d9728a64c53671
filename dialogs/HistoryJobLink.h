#pragma once
#include "framework/ReceiverThreadCall.h"
#include "history/HistoryJobs.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

// The way back from a history job (HistoryJobs.h) to the dialog that started it. The job holds
// the link, never the dialog; the dialog cuts the link in its destructor, after which whatever
// a job still hands back is dropped. Outcomes are applied on the dialog's thread.
template <class Receiver, class Outcome>
class HistoryQueryLink {
public:
    using Deliver = void (Receiver::*)(Outcome& outcome);

    HistoryQueryLink(Receiver* receiver, Deliver deliver) : m_receiver(receiver), m_deliver(deliver) {}

    void Hand(Outcome outcome)
    {
        std::lock_guard lock(m_mutex);
        if (!m_receiver) {
            return;
        }
        // Queued to the receiver, which drops it too when it is destroyed before delivery.
        PostToReceiverThread(m_receiver, [receiver = m_receiver, deliver = m_deliver,
                                          held = std::make_shared<Outcome>(std::move(outcome))] {
            (receiver->*deliver)(*held);
        });
    }

    void Cut()
    {
        std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    std::mutex m_mutex;
    Receiver* m_receiver;
    Deliver m_deliver;
};

// Starts `work` as a history job that hands its outcome over the link.
template <class Receiver, class Outcome>
std::shared_ptr<CHistoryJob> StartHistoryJob(std::shared_ptr<HistoryQueryLink<Receiver, Outcome>> link,
                                             std::function<Outcome(const CHistoryJob&)> work)
{
    return StartHistoryJob([link = std::move(link), work = std::move(work)](const CHistoryJob& job) {
        link->Hand(work(job));
    });
}
