/*
 * Tests the framework's string table, the replaceable message-box handler, messages posted across
 * threads, and CallOnReceiverThread. CallOnReceiverThread runs a handler on the thread that
 * processes events while a worker waits for it. The worker's wait can end by completion, a stop
 * request or a time limit. Handlers and posted messages run only when the main thread calls
 * QCoreApplication::processEvents. The tests that need this create the one shared application
 * through App() first.
 */
#include "framework/MessageBox.h"
#include "framework/ReceiverThreadCall.h"
#include "framework/StringTable.h"
#include "framework/WindowMessage.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Qt requires argc and argv to stay valid for the whole life of the application object, so they
// are kept at namespace scope.
int g_argc = 1;
char g_arg0[] = "framework_test";
char* g_argv[] = {g_arg0, nullptr};

QCoreApplication& App()
{
    // Built on the first App() call only and shared by every later test. Tests that never call App
    // run without it.
    static QCoreApplication app(g_argc, g_argv);
    return app;
}

class MessageSink : public QObject {
public:
    // Records window-message events and passes every other event to QObject. Events are recorded
    // on the thread that processes them, which here is the test's main thread.
    bool event(QEvent* e) override
    {
        if (e->type() != WindowMessageEvent::EventType()) {
            return QObject::event(e);
        }
        const auto* message = static_cast<WindowMessageEvent*>(e);
        received.push_back({message->Message(), message->WParam(), message->LParam()});
        return true;
    }
    struct Received {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Received> received;
};

}  // namespace

TEST(StringTable, SystemTextsByIdAndEmptyForUnknown)
{
    EXPECT_EQ(LoadString(10021), "提示");
    EXPECT_EQ(LoadQString(57344), QStringLiteral("Tervana"));
    // An unknown id gives an empty string rather than failing.
    EXPECT_EQ(LoadString(1), "");
}

TEST(MessageBox, TheTestHandlerAnswersEveryBox)
{
    std::vector<MessageBoxRequest> shown;
    // The handler answers IDYES at once and keeps each request, so no window opens.
    SetMessageBoxHandler([&shown](const MessageBoxRequest& request) {
        shown.push_back(request);
        return IDYES;
    });
    EXPECT_EQ(ShowPromptBox(nullptr, "a", MessageIcon::Question, MessageButtons::YesNo), IDYES);
    EXPECT_EQ(ShowAppMessageBox("b"), IDYES);
    // Cleared before shown leaves scope, so a later box cannot write into a destroyed vector.
    SetMessageBoxHandler({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown[1].icon, MessageIcon::Warning);
    // The caption is the same text that id 10021 gives.
    EXPECT_EQ(BoxCaption(), QStringLiteral("提示"));
}

TEST(WindowMessage, PostedFromAWorkerArriveInOrderOnTheReceiverThread)
{
    App();
    MessageSink sink;
    std::thread worker([&sink] {
        PostWindowMessage(&sink, 0x400 + 5003, 7, -1);
        PostWindowMessage(&sink, 0x400 + 5008, 1);
    });
    // Joined before processing events, so both messages are already queued when they are
    // delivered. The check is about their order, not timing.
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(sink.received[0].message, 0x400u + 5003);
    EXPECT_EQ(sink.received[0].wParam, 7u);
    // -1 checks that a negative lParam keeps its sign.
    EXPECT_EQ(sink.received[0].lParam, -1);
    EXPECT_EQ(sink.received[1].message, 0x400u + 5008);
}

TEST(ReceiverThreadCall, WorkerWaitsUntilTheHandlerRanOnTheReceiverThread)
{
    App();
    QObject receiver;
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::thread::id handlerThread;
    std::stop_source stop;
    std::thread worker([&] {
        EXPECT_TRUE(CallOnReceiverThread(
            &receiver, [&] { handlerThread = std::this_thread::get_id(); ran = true; }, stop.get_token()));
        returned = true;
    });
    // The main thread runs the handler while pumping events, waking at least every 50 ms until the
    // worker has returned.
    while (!returned) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    worker.join();
    EXPECT_TRUE(ran);
    // handlerThread is read only after join, which orders its write before this read.
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

#if defined(__SANITIZE_THREAD__)
// The hand-off to the UI thread is marked, not hidden behind a suppression of its frames: a
// race inside the handler it runs is still reported.
TEST(ReceiverThreadCallDeathTest, ARaceInsideAHandlerIsReported)
{
    // The "threadsafe" style runs the death test in a fresh run of the program, avoiding a fork of
    // a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            App();
            QObject receiver;
            static int written = 0;
            std::thread writer([] { written = 1; });
            std::atomic<bool> returned{false};
            std::thread worker([&] {
                // A default stop token never stops, so the call waits until the handler has read
                // written. That read is not ordered with the writer thread's store.
                CallOnReceiverThread(&receiver, [] { [[maybe_unused]] volatile int seen = written; }, {});
                returned = true;
            });
            while (!returned) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            worker.join();
            writer.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
}
#endif

TEST(ReceiverThreadCall, StopEndsTheWaitAndTheHandlerNeverRuns)
{
    App();
    QObject receiver;
    std::atomic<bool> ran{false};
    // The thread processing events is blocked in this test until after the join, so the handler
    // cannot run before the stop.
    std::jthread worker([&](std::stop_token stop) {
        EXPECT_FALSE(CallOnReceiverThread(&receiver, [&] { ran = true; }, stop));
    });
    worker.request_stop();  // the receiver thread is busy here: it never looked at its queue
    worker.join();
    // Processing events after the stop must not run the dropped handler.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// A bounded wait gives up on a busy receiver; the handler still runs in its turn, unless a stop
// came first.
TEST(ReceiverThreadCall, ABoundedWaitLeavesTheHandlerQueued)
{
    App();
    // A new receiver each round, so nothing queued in the first round reaches the second.
    for (const bool stopBeforeItRuns : {false, true}) {
        QObject receiver;
        std::atomic<bool> ran{false};
        std::stop_source stop;
        std::thread worker([&] {
            // The 20 ms limit expires because the main thread is still in join, so the call
            // returns false with the handler left queued.
            EXPECT_FALSE(CallOnReceiverThread(&receiver, [&] { ran = true; }, stop.get_token(),
                                              std::chrono::milliseconds(20)));
        });
        worker.join();  // the receiver thread is busy here: it never looked at its queue
        EXPECT_FALSE(ran);
        if (stopBeforeItRuns) {
            stop.request_stop();
        }
        QCoreApplication::processEvents();
        // ran matches !stopBeforeItRuns: the queued handler runs only when no stop came first.
        EXPECT_EQ(ran, !stopBeforeItRuns) << stopBeforeItRuns;
    }
}

TEST(ReceiverThreadCall, StopEndsTheWaitWhileTheHandlerRuns)
{
    App();
    QObject receiver;
    std::atomic<bool> handlerStarted{false};
    std::atomic<bool> workerReturned{false};
    std::jthread worker([&](std::stop_token stop) {
        const bool completed = CallOnReceiverThread(
            &receiver,
            [&handlerStarted, &workerReturned] {
                // The handler is now running on the main thread and holds it. Only a stop can let
                // the worker return.
                handlerStarted = true;
                // A handler that waits, like a message box, until the worker has given up on it.
                while (!workerReturned) {
                    std::this_thread::yield();
                }
            },
            stop);
        EXPECT_FALSE(completed);
        workerReturned = true;
    });
    std::thread stopper([&] {
        while (!handlerStarted) {
            std::this_thread::yield();
        }
        worker.request_stop();
    });
    // Runs the handler, which stays inside this call to processEvents until the worker has
    // returned.
    while (!workerReturned) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    stopper.join();
    worker.join();
}
