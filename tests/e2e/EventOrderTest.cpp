// Orders of events that a hand cannot time: a box that opens while the bulk send waits out its
// 200 ms behind the transmit box; a search started while a late reply's download is pending; a
// reply that the old input is still handling when CONNECT is clicked; a download that ends
// behind a box that replaced the device-not-found box; an answer to a step of an older search,
// also one still queued when the new search's reply came; a refused identity after an accepted
// one or in the reconnection after an upload; the OK of a flash failure's abort box given just
// after the download under it has connected the organ again.
#include "EditorRig.h"

#include "organ/OrganProtocol.h"
#include "organ/ProjectFile.h"

#include <optional>
#include <thread>

using namespace orvane;
using namespace orvane::test;

namespace
{
/** Runs a function every few milliseconds on the message thread, also inside modal loops. */
struct Poll : juce::Timer
{
    std::function<void()> step;
    void timerCallback() override { step(); }
};

juce::String messageOf (CustomAlertWindow* box)
{
    return box == nullptr ? "(no box)"
                          : box->getDescription().fromFirstOccurrenceOf (box->getName() + ". ", false, false);
}

/** Watches, also inside modal loops, for the first moment that `moment` holds: the box open
    then is read (its text, or "(no box)") and answered with its first button. */
class BoxAtMoment : private juce::Timer
{
public:
    BoxAtMoment (MainContentComponent& watched, std::function<bool()> when)
        : editor (watched), moment (std::move (when))
    {
        startTimer (5);
    }

    bool caught = false;
    juce::String text;

private:
    void timerCallback() override
    {
        if (caught || ! moment())
            return;
        caught = true;
        stopTimer();
        auto* box = Access::messageBox (editor);
        text = messageOf (box);
        if (box != nullptr)
            box->exitModalState (1);
    }

    MainContentComponent& editor;
    std::function<bool()> moment;
};

const emulator::Bytes identityReply { 0xF0, 0x7D, 0x1E, 0x07, 0x05, 0x03, 0x00, 0x01, 0x02, 0x00, 0xF7 };
const emulator::Bytes firstDumpRequest { 0xF0, 0x7D, 0x1E, 0x04, 0x7D, 0xF7 };
const emulator::Bytes operationComplete { 0xF0, 0x7D, 0x1E, 0x05, 0xF7 };

bool isDownloadStep (PendingOperation op) { return op >= downloadStep1 && op <= downloadStep3; }

/** An input that makes known when its closing begins; the closing then waits, as every input's
    does, for a callback in progress. */
class WatchedInput : public MidiInputPort
{
public:
    WatchedInput (std::unique_ptr<MidiInputPort> wrapped, juce::WaitableEvent& closingBegun,
                  std::atomic<int>& closedCount)
        : port (std::move (wrapped)), closing (closingBegun), closed (closedCount)
    {
    }

    ~WatchedInput() override
    {
        closing.signal();
        port.reset();
        ++closed;
    }

    void start() override { port->start(); }

private:
    std::unique_ptr<MidiInputPort> port;
    juce::WaitableEvent& closing;
    std::atomic<int>& closed;
};

/** The editor's port system, watched: every input it opens makes known when its closing begins
    and ends; and the opening of one output (if any) waits until the test lets it go, so that a
    search step stands still in the middle of its walk to the next pair. */
class WatchedPorts : public MidiPortSystem
{
public:
    explicit WatchedPorts (std::unique_ptr<MidiPortSystem> wrapped, int gatedOutput = -1)
        : ports (std::move (wrapped)), gated (gatedOutput)
    {
    }
    juce::StringArray getInputNames() override { return ports->getInputNames(); }
    juce::StringArray getOutputNames() override { return ports->getOutputNames(); }
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) override
    {
        auto input = ports->openInput (index, callback);
        if (input == nullptr)
            return nullptr;
        return std::make_unique<WatchedInput> (std::move (input), inputClosing, inputsClosed);
    }
    std::unique_ptr<MidiOutputPort> openOutput (int index) override
    {
        if (index == gated)
        {
            entered.signal();
            released.wait (10000);
        }
        return ports->openOutput (index);
    }
    juce::WaitableEvent entered, released;
    juce::WaitableEvent inputClosing;   // an input's closing has begun
    std::atomic<int> inputsClosed { 0 };

private:
    std::unique_ptr<MidiPortSystem> ports;
    int gated;
};

/** An output that holds the MIDI input thread in the identity reply's handling: the first dump
    request waits there until the click's handler has begun to let go of the input, whose
    closing waits for the handling to end. So the handler meets the reply half handled (its
    time-out not yet armed) at the point where it gives up the input. */
class HoldingPort : public MidiOutputPort
{
public:
    HoldingPort (std::unique_ptr<MidiOutputPort> wrapped, juce::WaitableEvent& closingBegun)
        : port (std::move (wrapped)), inputClosing (closingBegun)
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        if (test::bytesOf (message) == firstDumpRequest && ! held.exchange (true))
        {
            holding.signal();
            inputClosing.wait ((int) test::scaled (5000));
        }
        port->sendMessageNow (message);
    }

    juce::WaitableEvent holding;

private:
    std::unique_ptr<MidiOutputPort> port;
    juce::WaitableEvent& inputClosing;
    std::atomic<bool> held { false };
};
}   // namespace

TEST (EventOrder, LostConnectionBoxOpenedBeforeTheBulkSendStaysOpen)
{
    Rig rig;
    emulator::Faults faults;
    faults.pingAnswers = 0;   // the watchdog finds its first ping unanswered
    ASSERT_TRUE (rig.startConnected (faults));
    rig.boxes->keepOpen().addArray ({ transmittingParametersText, lostText });

    ProjectImage project;
    const auto file = rig.folder.get().getChildFile ("Order.hop");
    ASSERT_TRUE (writeProjectFile (project, file));
    Access::openProjectFile (*rig.editor, file);
    ASSERT_TRUE (Access::isTimerRunning (*rig.editor, bulkSendTimer));

    // The bulk send runs inside the lost-connection box's loop; the box open once it has run is
    // the one the player must still find, and then answers.
    BoxAtMoment afterBulkSend (*rig.editor, [&] { return ! Access::isTimerRunning (*rig.editor, bulkSendTimer); });

    juce::MessageManager::callAsync ([&] { Access::fireTimer (*rig.editor, watchdogTimer); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return afterBulkSend.caught; }, 5000));

    EXPECT_EQ (afterBulkSend.text, lostText);
    EXPECT_TRUE (rig.boxes->sawBox (transmittingParametersText));
    EXPECT_FALSE (rig.editor->isConnected());
}

TEST (EventOrder, ASearchIsNotEndedByTheTimeOutOfADownloadALateReplyStarted)
{
    Rig rig;
    auto options = organOptions();
    // The organ answers its first identity request only after the one pair's search has given
    // up, and never serves the download that the reply starts on the ports left open.
    options.faults.setDelay (emulator::Answer::identity, (int) scaled (1500));
    options.faults.identityAnswers = 1;
    options.faults.setDelay (emulator::Answer::dumpStep1, emulator::never);
    rig.startOrgan (options);
    rig.startEditor();

    rig.clickConnect();
    ASSERT_TRUE (rig.waitForBox (notFoundText, (int) scaled (4000)));
    // The reply arms the download's time-out last of all.
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return Access::isTimerRunning (*rig.editor, receiveTimer); }, (int) scaled (5000)));

    rig.clickConnect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rig.boxes->timesSeen (notFoundText) == 2; }, (int) scaled (4000)));
    EXPECT_FALSE (Access::isTimerRunning (*rig.editor, receiveTimer));
    EXPECT_FALSE (rig.boxes->sawBox (receiveFailedText));
}

// A reply that the old input is still handling when CONNECT is clicked arms the download's
// time-out once the click has stopped it, unless the click lets the input go first: switched
// on, the "Communication error!" box would end the new search 6 s later; switched off, it would
// come 6 s after the player let the organ go.
TEST (EventOrder, AReplyHandledDuringTheClickLeavesNoDownloadBehind)
{
    struct Case
    {
        const char* name;
        bool switchOn;   // the click's direction
    };
    for (const Case& c :
         { Case { "switched on after the search gave up", true }, Case { "switched off during the download", false } })
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        auto options = organOptions();
        if (c.switchOn)
            options.faults.identityAnswers = 0;   // the search ends with its box, the ports left open
        else
            options.faults.setDelay (emulator::Answer::dumpStep1, emulator::never);
        rig.startOrgan (options);
        rig.startEditor();
        auto& editorPorts = Access::midiPorts (*rig.editor);
        auto* watched = new WatchedPorts (std::move (editorPorts));
        editorPorts.reset (watched);
        rig.clickConnect();
        if (c.switchOn)
        {
            ASSERT_TRUE (rig.waitForBox (notFoundText, (int) scaled (4000)));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return ! rig.connect().getToggleState(); }, (int) scaled (4000)));
        }
        else
        {
            ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::isTimerRunning (*rig.editor, receiveTimer); },
                                              (int) scaled (4000)));
        }

        auto port = rig.editor->getMidiPorts().openOutput (0);   // the organ's, the only one
        ASSERT_NE (port, nullptr);
        watched->inputClosing.reset();   // the search's walk closed inputs before
        auto holder = std::make_unique<HoldingPort> (std::move (port), watched->inputClosing);
        auto& hold = *holder;
        Access::midiOutput (*rig.editor).replace (std::move (holder));

        // A late identity reply (or a second one during the download) on the ports open now.
        rig.organ->sendRaw (identityReply);
        ASSERT_TRUE (hold.holding.wait ((int) scaled (5000)));
        const int closedBefore = watched->inputsClosed;
        rig.connect().setToggleState (c.switchOn, juce::sendNotification);

        // The closing waited for the reply's handling: whatever it does is done by now.
        ASSERT_GT (watched->inputsClosed.load(), closedBefore) << "the click kept the input that handled the reply";
        EXPECT_FALSE (Access::isTimerRunning (*rig.editor, receiveTimer));
        EXPECT_FALSE (isDownloadStep (rig.editor->getPendingOperation()));
    }
}

// STORE pending across CONNECT off and on runs its time-out on; it replaces the box with which
// the search gave up. The organ's late reply then downloads: the completed download closes the
// device-not-found box only, and the store's failure stays for the player to read.
TEST (EventOrder, TheDownloadBehindTheSearchsEndLeavesTheBoxThatReplacedItsBox)
{
    Rig rig;
    emulator::Faults faults;
    faults.setDelay (emulator::Answer::store, emulator::never);
    ASSERT_TRUE (rig.startConnected (faults));
    faults.pingAnswers = 0;   // the next search's identity requests go unanswered
    rig.organ->setFaults (faults);

    Access::storeButton (*rig.editor).setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (Access::isTimerRunning (*rig.editor, storeTimer));
    rig.connect().setToggleState (false, juce::sendNotification);

    rig.boxes->keepOpen().addArray ({ notFoundText, storeFailedText });
    rig.boxes->whenOpened (notFoundText,
                           [&]
                           { juce::MessageManager::callAsync ([&] { Access::fireTimer (*rig.editor, storeTimer); }); });
    rig.boxes->whenOpened (storeFailedText, [&] { rig.organ->sendRaw (identityReply); });

    // Once the download has completed, the box open then is read and answered.
    BoxAtMoment whenConnected (*rig.editor, [&] { return rig.editor->isConnected(); });

    rig.clickConnect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return whenConnected.caught; }, (int) scaled (8000)));

    EXPECT_TRUE (rig.boxes->sawBox (notFoundText));
    EXPECT_EQ (whenConnected.text, storeFailedText);
}

// CONNECT switched off while the download waits for its third answer, then on: an
// operation-complete that arrives during the new search answers the older search's step and
// must not connect an organ that this search never identified.
TEST (EventOrder, AnAnswerToAStepOfAnOlderSearchConnectsNothing)
{
    Rig rig;
    auto options = organOptions();
    // The new search is not answered: its requests count as pings once the third dump
    // request has come.
    options.faults.identityAnswers = 1;
    options.faults.pingAnswers = 0;
    options.faults.setDelay (emulator::Answer::dumpStep3, emulator::never);
    rig.startOrgan (options);
    rig.startEditor();
    rig.clickConnect();
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return rig.editor->getPendingOperation() == downloadStep3; }, (int) scaled (4000)));

    rig.connect().setToggleState (false, juce::sendNotification);
    const auto requestsBefore = rig.pingsReceived().size();
    rig.connect().setToggleState (true, juce::sendNotification);

    // The organ has read the new search's request, so it has taken the input opened before it.
    ASSERT_TRUE (
        rig.organ->waitUntil ([&] { return rig.pingsReceived().size() > requestsBefore; }, (int) scaled (4000)));
    rig.organ->sendRaw (operationComplete);

    bool everConnected = false;
    Poll poll;
    poll.step = [&] { everConnected = everConnected || rig.editor->isConnected(); };
    poll.startTimer (5);
    const bool searchEnded = rig.waitForBox (notFoundText, (int) scaled (4000));
    poll.stopTimer();

    EXPECT_TRUE (searchEnded);
    EXPECT_FALSE (everConnected);
    EXPECT_FALSE (rig.editor->isConnected());
}

namespace
{
/** Waits for a condition with the message loop standing still, so that what the MIDI input
    thread posts meanwhile stays queued; false when the time passes first. */
bool waitWithLoopStill (const std::function<bool()>& condition, int timeoutMs)
{
    const double end = now() + scaled (timeoutMs);
    while (! condition())
    {
        if (now() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

/** The organ's identity reply, taken by the input thread with the loop standing still: the
    download it starts waits for its first answer, and what was posted before it stays queued. */
void replyWithLoopStill (Rig& rig)
{
    rig.organ->sendRaw (identityReply);
    ASSERT_TRUE (waitWithLoopStill ([&] { return rig.editor->getPendingOperation() == downloadStep1; }, 5000));
}

/** Lets the message thread handle what was queued: the download must still wait for the
    organ's first answer. */
void expectTheDownloadStillAtItsFirstStep (Rig& rig)
{
    bool drained = false;
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return drained; }, 2000));
    EXPECT_EQ (rig.editor->getPendingOperation(), downloadStep1);
    EXPECT_TRUE (Access::isTimerRunning (*rig.editor, receiveTimer));
    EXPECT_FALSE (rig.editor->isConnected()) << "connected without the organ's first dump";
}

/** An operation-complete from the organ, with the loop standing still until the input thread
    has taken it (a value sent behind it has arrived): whatever it posted stays queued. */
void operationCompleteWithLoopStill (Rig& rig)
{
    const float marker = rig.editor->getProjectImage().getValue (0) + 1.0f;
    rig.organ->sendRaw (operationComplete);
    rig.organ->sendRaw (test::bytesOf (protocol::setFloatParameter (0, marker)));
    ASSERT_TRUE (waitWithLoopStill ([&] { return rig.editor->getProjectImage().getValue (0) == marker; }, 5000));
}
}   // namespace

// An operation-complete that the old input posted for its download before CONNECT is handled
// only after the new search's identity reply has set step 1: it answers nothing of the new
// download, which must wait for its own first answer.
TEST (EventOrder, AnOlderSearchsAnswerQueuedBehindTheNewReplyMovesNoStep)
{
    Rig rig;
    auto options = organOptions();
    // The test sends every identity reply, and the first dump request is never answered: each
    // download stays at the step that its reply set.
    options.faults.identityAnswers = 0;
    options.faults.setDelay (emulator::Answer::dumpStep1, emulator::never);
    rig.startOrgan (options);
    rig.startEditor();
    rig.clickConnect();
    ASSERT_TRUE (rig.waitForBox (notFoundText, (int) scaled (4000)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! rig.connect().getToggleState(); }, (int) scaled (4000)));
    const auto pending = [&] { return rig.editor->getPendingOperation(); };

    // On the ports left open: a late reply, whose download waits for its first answer; then an
    // operation-complete for it, still queued.
    ASSERT_NO_FATAL_FAILURE (replyWithLoopStill (rig));
    ASSERT_NO_FATAL_FAILURE (operationCompleteWithLoopStill (rig));

    const auto requestsBefore = rig.pingsReceived().size();
    rig.connect().setToggleState (true, juce::sendNotification);
    ASSERT_EQ (pending(), noOperation);
    // The organ has read the new search's request, so it has taken the input opened before it.
    ASSERT_TRUE (waitWithLoopStill ([&] { return rig.pingsReceived().size() > requestsBefore; }, 5000));
    ASSERT_NO_FATAL_FAILURE (replyWithLoopStill (rig));
    expectTheDownloadStillAtItsFirstStep (rig);
}

// A store's answer that the new search's input delivers is posted while the store still waits
// (its request runs on across CONNECT); the search's identity reply, taken before the message
// thread handles it, replaces the store with step 1. The store's answer is not that step's.
TEST (EventOrder, AStoresAnswerQueuedBehindTheNewReplyMovesNoStep)
{
    Rig rig;
    emulator::Faults faults;
    faults.setDelay (emulator::Answer::store, emulator::never);
    ASSERT_TRUE (rig.startConnected (faults));
    // From now on the test sends the identity reply (the organ, downloaded, takes the new
    // search's request for a ping), and no first dump request is answered.
    faults.identityAnswers = 0;
    faults.pingAnswers = 0;
    faults.setDelay (emulator::Answer::dumpStep1, emulator::never);
    rig.organ->setFaults (faults);

    Access::storeButton (*rig.editor).setToggleState (true, juce::sendNotification);
    rig.connect().setToggleState (false, juce::sendNotification);
    const auto requestsBefore = rig.pingsReceived().size();
    rig.connect().setToggleState (true, juce::sendNotification);
    ASSERT_EQ (rig.editor->getPendingOperation(), storeOperation);
    // The organ has read the new search's request, so it has taken the input opened before it.
    ASSERT_TRUE (waitWithLoopStill ([&] { return rig.pingsReceived().size() > requestsBefore; }, 5000));

    ASSERT_NO_FATAL_FAILURE (operationCompleteWithLoopStill (rig));
    ASSERT_NO_FATAL_FAILURE (replyWithLoopStill (rig));
    expectTheDownloadStillAtItsFirstStep (rig);
}

// An identity reply that the old input delivers while a search step walks on to the next
// pair answers the pair being left: started there, its download would send its request while
// the output is being changed and then wait on ports the walk has moved away from.
TEST (EventOrder, AReplyDuringTheWalkToTheNextPairStartsNoDownload)
{
    Rig rig;
    auto options = organOptions();
    options.portName = "Port B";
    options.decoys.push_back ({ "Port A", false });
    options.faults.setDelay (emulator::Answer::identity, emulator::never);
    rig.startOrgan (options);
    rig.startEditor();
    // Pairs (1,1) (1,0) (0,1) (0,0): the third step changes the output to Port A, index 0.
    auto& ports = Access::midiPorts (*rig.editor);
    auto* gate = new WatchedPorts (std::move (ports), 0);
    ports.reset (gate);

    // The old input's thread, with its reply, while the walk stands at the output.
    std::thread oldInput (
        [&]
        {
            if (gate->entered.wait (10000))
                Access::receive (*rig.editor, juce::MidiMessage (identityReply.data(), (int) identityReply.size()));
            gate->released.signal();
        });
    rig.clickConnect();
    const bool walked = runMessageLoopUntil ([&] { return rig.pingsReceived().size() >= 3; }, (int) scaled (4000));
    gate->released.signal();
    oldInput.join();

    ASSERT_TRUE (walked) << "the search did not reach its third pair";
    EXPECT_EQ (rig.editor->getPendingOperation(), noOperation);
    for (const auto& m : rig.organ->getReceived())
        EXPECT_NE (m.bytes, firstDumpRequest) << "a download started on the pair being left";
    EXPECT_TRUE (Access::isTimerRunning (*rig.editor, searchTimer)) << "the search stopped";
}

// An operation-complete that comes while nothing waits for one (a late answer on the ports
// that a given-up download left open) and is still queued when the next identity reply sets
// step 1 must not pass for that step's answer: the download would end before the organ's
// third dump.
TEST (EventOrder, AnAnswerThatCameWhileNothingWaitedMovesNoStep)
{
    Rig rig;
    auto options = organOptions();
    options.faults.identityAnswers = 0;
    options.faults.setDelay (emulator::Answer::dumpStep1, emulator::never);
    rig.startOrgan (options);
    rig.startEditor();
    rig.clickConnect();
    ASSERT_TRUE (rig.organ->waitUntil ([&] { return ! rig.pingsReceived().empty(); }, (int) scaled (4000)));
    ASSERT_EQ (rig.editor->getPendingOperation(), noOperation);

    rig.organ->sendRaw (operationComplete);
    ASSERT_NO_FATAL_FAILURE (replyWithLoopStill (rig));
    expectTheDownloadStillAtItsFirstStep (rig);
}

// A refused identity reply ends the link whole wherever it comes: the download that an earlier
// reply of the same search started, or the reconnection after an upload (its end, or the
// player's Cancel), which still shows the organ. As the refusal's box opens, the panel agrees
// with it and no time-out is left to put "Communication error!" over it.
TEST (EventOrder, ARefusedIdentityEndsTheLinkWhole)
{
    const juce::String refusedText ("  The Editor is out of date. Please, download the latest version.  ");
    const emulator::Identity tooNew { 6, 3, 0, 1, 2, 0 };

    enum class When
    {
        duringTheDownload,
        afterTheUploadsEnd,
        afterTheUploadsCancel
    };
    struct Case
    {
        const char* name;
        When when;
    };
    for (const Case& c : { Case { "after an accepted reply of the same search", When::duringTheDownload },
                           Case { "in the reconnection after the upload's end", When::afterTheUploadsEnd },
                           Case { "in the reconnection after the upload's Cancel", When::afterTheUploadsCancel } })
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        auto options = organOptions();
        if (c.when == When::duringTheDownload)
            options.faults.setDelay (emulator::Answer::dumpStep1, emulator::never);
        if (c.when == When::afterTheUploadsCancel)
            options.faults.setDelay (emulator::Answer::fileDumpPacket, emulator::never);
        rig.startOrgan (options);
        rig.startEditor();

        struct Seen
        {
            bool receiveTimer, watchdog, connectOn, connected;
            juce::String model, firmware;
        };
        std::optional<Seen> seen;
        rig.boxes->whenOpened (refusedText,
                               [&]
                               {
                                   auto& e = *rig.editor;
                                   seen = Seen { Access::isTimerRunning (e, receiveTimer),
                                                 Access::isTimerRunning (e, watchdogTimer),
                                                 rig.connect().getToggleState(),
                                                 e.isConnected(),
                                                 Access::modelLabel (e).getText(),
                                                 Access::firmwareLabel (e).getText() };
                               });
        rig.clickConnect();

        if (c.when == When::duringTheDownload)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&] { return rig.editor->getPendingOperation() == downloadStep1; },
                                              (int) scaled (4000)));
            const auto& id = tooNew;
            rig.organ->sendRaw (
                { 0xF0, 0x7D, 0x1E, 0x07, id.protocol, id.model, id.revision, id.release, id.build1, id.build2, 0xF7 });
        }
        else
        {
            ASSERT_TRUE (rig.waitConnected (8000));
            rig.organ->setIdentity (tooNew);   // the pings meanwhile only answer the watchdog
            rig.boxes->keepOpen().add (transmittingTonewheelText);
            const auto file = rig.folder.get().getChildFile ("wheel.otw");
            emulator::Bytes bytes { 0x63, 0x19, 0x07, 0x27 };
            bytes.resize (64 + 300, 0x11);
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
            Access::uploadTonewheelFile (*rig.editor, 4, file);
            if (c.when == When::afterTheUploadsCancel)
            {
                ASSERT_TRUE (rig.organ->waitUntil ([&] { return rig.organ->getFileDump().packetsAccepted == 1; },
                                                   (int) scaled (5000)));
                auto* progress = Access::messageBox (*rig.editor);
                ASSERT_NE (progress, nullptr);
                progress->exitModalState (2);   // its Cancel button
            }
        }

        ASSERT_TRUE (rig.waitForBox (refusedText, (int) scaled (8000)));
        ASSERT_TRUE (seen.has_value());
        EXPECT_FALSE (seen->receiveTimer) << "the receive time-out runs on";
        EXPECT_FALSE (seen->watchdog);
        EXPECT_FALSE (seen->connectOn);
        EXPECT_FALSE (seen->connected);
        EXPECT_EQ (seen->model, "") << "the indicator and labels still show the organ";
        EXPECT_EQ (seen->firmware, "");
        EXPECT_EQ (rig.editor->getPendingOperation(), noOperation);
    }
}

// A flash failure after EOF: the organ answers EOF with CANCEL, so done and the abort are posted
// back to back. Done's reconnection downloads under the abort box and starts the watchdog; OK
// starts the abort's reconnection. While that one has `connected` down, the answer to the ping
// answers no ping: a watchdog left running would report a lost connection at its next turn, on
// an organ that answers.
TEST (EventOrder, TheOkOfAFlashFailureLeavesTheWatchdogToTheNextDownload)
{
    const ShortLinkTimes shortTimes (0.5);   // the watchdog's turn 1500 ms, the receive time-out 3000 ms
    Rig rig;
    ASSERT_TRUE (rig.startConnected());
    emulator::Faults faults;
    faults.cancel = { emulator::CancelFault::When::afterEndOfFile, 0, 4 };
    // The ping that the download under the box sends is answered after the OK; the download
    // after the OK outlasts the watchdog's turn.
    faults.setDelay (emulator::Answer::ping, shortTimes.ms (800));
    for (const auto step : { emulator::Answer::dumpStep1, emulator::Answer::dumpStep2, emulator::Answer::dumpStep3 })
        faults.setDelay (step, shortTimes.ms (1200));
    rig.organ->setFaults (faults);

    const juce::String abortBox ("  Transmission aborted.  \n  The dsp can not erase flash!");
    rig.boxes->keepOpen().addArray ({ transmittingTonewheelText, abortBox });
    BoxAtMoment okOnceConnectedUnderTheBox (*rig.editor,
                                            [&] { return rig.editor->isConnected() && rig.boxes->sawBox (abortBox); });
    bool watchdogWhileDown = false;
    Poll poll;
    poll.step = [&]
    {
        watchdogWhileDown =
            watchdogWhileDown || (! rig.editor->isConnected() && Access::isTimerRunning (*rig.editor, watchdogTimer));
    };
    poll.startTimer (5);

    const emulator::Bytes payload (300, 0x11);
    tonewheel::Contents contents;
    contents.payload = payload.data();
    contents.payloadSize = (int) payload.size();
    Access::beginUpload (*rig.editor, 3, contents);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return okOnceConnectedUnderTheBox.caught; }, 10000));
    EXPECT_EQ (okOnceConnectedUnderTheBox.text, abortBox);

    // Connected again (or the organ reported lost), and then pinged twice by a watchdog whose
    // pings are answered.
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return rig.editor->isConnected() || rig.boxes->sawBox (lostText); }, 10000));
    EXPECT_FALSE (watchdogWhileDown) << "the watchdog ran while `connected` was down";
    ASSERT_FALSE (rig.boxes->sawBox (lostText)) << "a lost connection reported on an organ that answers";
    const double connectedAt = now();
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const auto pings = rig.pingsReceived();
            return std::count_if (pings.cbegin(), pings.cend(),
                                  [&] (const emulator::Message& m) { return m.timeMs >= connectedAt; })
                >= 2;
        },
        10000));
    EXPECT_TRUE (rig.editor->isConnected());
    EXPECT_FALSE (rig.boxes->sawBox (lostText));
}
