#include "Explorer.h"

#include "SkinData.h"
#include "e2e/EditorRig.h"
#include "organ-emulator/OrganEmulator.h"
#include "organ/Identity.h"
#include "organ/LinkTimings.h"
#include "organ/ProjectFile.h"
#include "support/MainContentComponentTestAccess.h"
#include "support/MidiBytes.h"
#include "support/TestHarness.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace orvane::explorer
{
namespace
{
using Access = MainContentComponentTestAccess;
using Bytes = emulator::Bytes;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

// The texts of the boxes that the invariants name: the rig's, and a part of the cancel's text.
using test::lostText;
using test::notFoundText;
using test::receiveFailedText;
using test::resetFailedText;
using test::searchingText;
using test::storeFailedText;
using test::transmittingParametersText;
using test::transmittingTonewheelText;
const juce::String deletedText ("The tonewheel has been deleted!");
const juce::String storedText ("  All data has been stored successfully.  ");

//==============================================================================
// The events, with the names that the lists use.

const std::vector<std::string> playerEvents { "connect", "store",    "reset",    "open", "save",   "tonewheel",
                                              "press",   "wm-close", "minimise", "hide", "dialog", "wait",
                                              "fire",    "slipped",  "quit",     "stall" };
const std::vector<std::string> delayEvents { "delay-identity", "delay-ping",   "delay-dump1",
                                             "delay-dump2",    "delay-dump3",  "delay-store",
                                             "delay-reset",    "delay-header", "delay-packet" };
const std::vector<std::string> organEvents { "refuse",   "silent",   "nak",         "organ-cancel",
                                             "unplug",   "plug",     "send-reply",  "send-complete",
                                             "send-ack", "send-nak", "send-cancel", "hold-send" };
// The player's tries at rest, each with the invariant that its effect must come.
const std::vector<std::pair<std::string, std::string>> tries { { "try-tonewheel", "tonewheel-opens-menu" },
                                                               { "try-store", "store-sends-request" },
                                                               { "try-reset", "reset-asks" },
                                                               { "try-open", "open-opens-dialog" },
                                                               { "try-save", "save-opens-dialog" },
                                                               { "try-edit", "edit-reaches-organ" },
                                                               { "try-connect-off", "connect-off-lets-go" } };

// What "await-NAME" holds the next event back for, until it holds or a while has passed.
const std::vector<std::string> needs { "connected", "rest",     "connect-off",  "dialog",        "two-dialogs",
                                       "box",       "question", "progress-box", "not-found-box", "transmit-box",
                                       "download",  "ok-box",   "held" };
const std::string awaitPrefix ("await-");

bool isKnown (const std::string& name)
{
    if (name.rfind (awaitPrefix, 0) == 0)
        return std::find (needs.begin(), needs.end(), name.substr (awaitPrefix.size())) != needs.end();
    for (const auto* names : { &playerEvents, &delayEvents, &organEvents })
        if (std::find (names->begin(), names->end(), name) != names->end())
            return true;
    return std::any_of (tries.begin(), tries.end(), [&] (const auto& t) { return t.first == name; });
}

//==============================================================================
// The link's messages, told apart by their bytes.

bool isFileDump (const Bytes& b, uint8_t kind) { return b.size() >= 6 && b[0] == 0xF0 && b[1] == 0x7E && b[3] == kind; }
bool isHeader (const Bytes& b) { return isFileDump (b, 0x07) && b[4] == 0x01; }
bool isEndOfFile (const Bytes& b) { return isFileDump (b, 0x7B); }
bool isCancel (const Bytes& b) { return isFileDump (b, 0x7D); }
bool isNak (const Bytes& b) { return isFileDump (b, 0x7E); }

bool isOrganCommand (const Bytes& b, uint8_t command)
{
    return b.size() >= 5 && b[0] == 0xF0 && b[1] == 0x7D && b[2] == 0x1E && b[3] == command;
}
bool isDumpRequest (const Bytes& b, uint8_t step) { return isOrganCommand (b, 0x04) && b[4] == step; }
bool isOperationComplete (const Bytes& b) { return isOrganCommand (b, 0x05); }
bool isStoreRequest (const Bytes& b) { return isOrganCommand (b, 0x03); }
bool isResetRequest (const Bytes& b) { return isOrganCommand (b, 0x08); }

bool isIdentityRequest (const Bytes& b) { return isOrganCommand (b, 0x06); }
bool isIdentityReply (const Bytes& b) { return isOrganCommand (b, 0x07); }
bool isFloatParameter (const Bytes& b, int index)
{
    return isOrganCommand (b, 0x01) && b.size() >= 6 && (b[4] | (b[5] << 7)) == index;
}

bool isAcceptedIdentityReply (const Bytes& b)
{
    return isOrganCommand (b, 0x07) && b.size() == 11
        && identity::refusalReason (b[4], (int32_t) b[5] - 3, (int32_t) b[6]) == identity::accepted;
}

constexpr std::array<uint8_t, 3> dumpSteps { 0x7D, 0x7E, 0x7C };

//==============================================================================
// The framework's quit request is two flags: one says that the quit was asked for (the
// editor's windowIsGoing reads it, and no message can be posted from then on), the other ends
// every message loop. They are set together, as if the quit message had come at once: a quit
// message left in the queue would end the next sequence's loops, and one that a loop cannot
// reach holds it for good. A sequence that closes the window clears them once its editor has
// gone. They are private; a template instantiated explicitly on their addresses, which the
// language allows, reaches them.
using QuitFlag = juce::Atomic<int> juce::MessageManager::*;

template <QuitFlag posted, QuitFlag received>
struct QuitFlags
{
    friend void setQuitRequest (juce::MessageManager& manager, bool asked)
    {
        manager.*posted = asked ? 1 : 0;
        manager.*received = asked ? 1 : 0;
    }
};
void setQuitRequest (juce::MessageManager& manager, bool asked);
template struct QuitFlags<&juce::MessageManager::quitMessagePosted, &juce::MessageManager::quitMessageReceived>;

/** A message on the link, stamped as it went out: by the editor or by the organ. */
struct Stamped
{
    double timeMs;
    bool byEditor;
    Bytes bytes;
};

//==============================================================================
/** An output that reports every message just before it goes out, on the sending thread. */
class WatchedOutput : public MidiOutputPort
{
public:
    WatchedOutput (std::unique_ptr<MidiOutputPort> wrapped, std::function<void (const Bytes&)> report)
        : port (std::move (wrapped)), onSend (std::move (report))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        onSend (test::bytesOf (message));
        port->sendMessageNow (message);
    }

private:
    std::unique_ptr<MidiOutputPort> port;
    std::function<void (const Bytes&)> onSend;
};

/** A MIDI input callback that reports every message, on the input's thread, before the
    editor handles it. */
class WatchedInput : public juce::MidiInputCallback
{
public:
    WatchedInput (juce::MidiInputCallback& wrapped, std::function<void (const Bytes&)> report)
        : editor (wrapped), onReceive (std::move (report))
    {
    }

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        onReceive (test::bytesOf (message));
        editor.handleIncomingMidiMessage (source, message);
    }

private:
    juce::MidiInputCallback& editor;
    std::function<void (const Bytes&)> onReceive;
};

/** The editor's port layer with every output and input watched. */
class WatchedPorts : public MidiPortSystem
{
public:
    WatchedPorts (std::unique_ptr<MidiPortSystem> wrapped, std::function<void (const Bytes&)> sent,
                  std::function<void (const Bytes&)> received)
        : ports (std::move (wrapped)), onSend (std::move (sent)), onReceive (std::move (received))
    {
    }

    juce::StringArray getInputNames() override { return ports->getInputNames(); }
    juce::StringArray getOutputNames() override { return ports->getOutputNames(); }
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) override
    {
        // Kept for the whole sequence: an input deleted later may still be calling its watcher.
        watchers.push_back (std::make_unique<WatchedInput> (*callback, onReceive));
        return ports->openInput (index, watchers.back().get());
    }
    std::unique_ptr<MidiOutputPort> openOutput (int index) override
    {
        auto port = ports->openOutput (index);
        return port == nullptr ? nullptr : std::make_unique<WatchedOutput> (std::move (port), onSend);
    }

private:
    std::unique_ptr<MidiPortSystem> ports;
    std::function<void (const Bytes&)> onSend, onReceive;
    std::vector<std::unique_ptr<WatchedInput>> watchers;
};

//==============================================================================
/** The open file dialogs of the stand-in (tests/explorer/zenity), oldest first. */
class Dialogs
{
public:
    explicit Dialogs (juce::File folder) : dir (std::move (folder)) {}

    struct Open
    {
        juce::String id;
        juce::String title;
    };

    std::vector<Open> open()
    {
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "open.*"))
        {
            const auto id = f.getFileExtension().substring (1);
            if (id == "new" || std::find (order.begin(), order.end(), id) != order.end())
                continue;
            order.push_back (id);
        }
        std::vector<Open> result;
        for (auto it = order.begin(); it != order.end();)
        {
            const auto file = dir.getChildFile ("open." + *it);
            if (file.existsAsFile() && ! answered.contains (*it))
            {
                result.push_back ({ *it, file.loadFileAsString().trim() });
                ++it;
            }
            else if (! file.existsAsFile())
            {
                answered.removeString (*it);
                it = order.erase (it);
            }
            else
            {
                ++it;
            }
        }
        return result;
    }

    void answer (const Open& dialog, const juce::String& path)
    {
        answered.add (dialog.id);
        const auto temp = dir.getChildFile ("reply." + dialog.id + ".new");
        temp.replaceWithText (path);
        temp.moveFileTo (dir.getChildFile ("reply." + dialog.id));
    }

private:
    juce::File dir;
    std::vector<juce::String> order;
    juce::StringArray answered;
};

//==============================================================================
/** One sequence: the editor and the emulator, the events applied by steps that run in every
    modal loop, the records the invariants read, and the invariants. */
class Sequence : private juce::Timer, private juce::Button::Listener, private juce::ComponentListener
{
public:
    Sequence (const Settings& s, std::optional<uint64_t> seed, Events script)
        : settings (s), random (seed.value_or (0)), scripted (! seed.has_value()), events (std::move (script)),
          dialogs (folder.get().getChildFile ("dialogs"))
    {
        folder.get().getChildFile ("dialogs").createDirectory();
        writeFiles();
        startOrgan();
        startEditor();
    }

    ~Sequence() override
    {
        stopTimer();
        *alive = false;
        releaseHold();
        for (auto& d : dialogs.open())
            dialogs.answer (d, {});
        if (editor != nullptr)
            deleteEditor();
        organ = nullptr;
    }

    Outcome run()
    {
        stepDue = now();
        lastTick = now();
        std::atomic<bool> finished { false };
        std::thread alarm ([this, &finished] { watchForFreeze (finished); });
        startTimer (1);
        while (! done && juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
        {
        }
        stopTimer();
        *alive = false;
        finished = true;
        alarmWake.notify_all();
        alarm.join();

        // After the close request the loops have ended, and the editor goes as the
        // application's end deletes it: nothing may go out meanwhile either. The loops that
        // ended left their callbacks with the modal manager, pointing into their frames, which
        // are gone: they go with the manager, and the next sequence gets a new one.
        if (closeRequested)
        {
            deleteEditor();
            juce::ModalComponentManager::deleteInstance();
            setQuitRequest (*juce::MessageManager::getInstance(), false);
            finish();
        }
        // A finding on a sending thread could not print the course there, under the records' lock.
        if (findingWithoutCourse())
        {
            const auto course = timelineAround (lastConnectClick);
            const std::lock_guard<std::mutex> guard (lock);
            finding.detail += "\n" + course;
        }
        const std::lock_guard<std::mutex> guard (lock);
        return { applied, finding };
    }

private:
    bool findingWithoutCourse()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return finding && finding.detail.find ('\n') == std::string::npos;
    }

    //==========================================================================
    // Set-up

    juce::File fileFor (const juce::String& name) const { return folder.get().getChildFile (name); }

    void writeFiles()
    {
        ProjectImage project;
        writeProjectFile (project, fileFor ("project.hop"));
        fileFor ("corrupt.hop").replaceWithText ("not a project");

        Bytes wheel { 0x63, 0x19, 0x07, 0x27 };
        wheel.resize (64, 0);
        for (int i = 0; i < 8; ++i)
            wheel[(size_t) (32 + i)] = (uint8_t) ('A' + i);
        for (int i = 0; i < 3000; ++i)
            wheel.push_back ((uint8_t) (i * 37 + 11));
        fileFor ("wheels.otw").replaceWithData (wheel.data(), wheel.size());
        fileFor ("corrupt.otw").replaceWithText ("not a tonewheel");
    }

    int scaled (int organMs) const
    {
        return organMs < 0 ? emulator::never : (int) std::ceil (organMs * settings.timeScale);
    }

    void startOrgan()
    {
        emulator::Options options;
        options.folder = folder.get();
        // An upload lasts as long as a few of the player's events, as the organ's does: the
        // player's pace is not scaled, and at the organ's own scaled pace a transfer would be
        // over before anything could happen during it.
        faults.setDelay (emulator::Answer::fileDumpPacket, scaled (300));
        options.faults = faults;
        options.monitor = [this] (const emulator::Message& m, bool sent)
        {
            if (sent)
                organSent (m);
            else
                organGot (m);
        };
        organ = std::make_unique<emulator::OrganEmulator> (std::move (options));
    }

    void startEditor()
    {
        const auto home = fileFor ("home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("ORVANE_VIRTUAL_MIDI", folder.get().getFullPathName().toRawUTF8(), 1);
        setenv ("ORVANE_EXPLORER_DIALOGS", fileFor ("dialogs").getFullPathName().toRawUTF8(), 1);
        editor = std::make_unique<MainContentComponent>();
        watchedEditor = editor.get();

        auto& ports = Access::midiPorts (*editor);
        ports = std::make_unique<WatchedPorts> (
            std::move (ports), [this] (const Bytes& b) { editorSends (b); },
            [this] (const Bytes& b)
            {
                const std::lock_guard<std::mutex> guard (lock);
                delivered.push_back ({ now(), false, b });
            });
        Access::messageBoxOpened (*editor) = [this] (CustomAlertWindow& box) { boxOpened (box); };
        Access::uploadMenu (*editor).setLookAndFeel (&menuWatch);
        Access::connectButton (*editor).addListener (this);
    }

    void deleteEditor()
    {
        Access::messageBoxOpened (*editor) = nullptr;
        Access::connectButton (*editor).removeListener (this);
        if (auto* button = searchCancel.getComponent())
            button->removeListener (this);
        for (auto& b : boxes)
            if (auto* box = b.box.getComponent())
                box->removeComponentListener (this);
        tearingDown = true;
        watchedEditor = nullptr;
        editor = nullptr;
    }

    //==========================================================================
    // Records (the sending threads write them; the message thread reads them)

    void editorSends (const Bytes& b)
    {
        const double begun = now();   // a held message is stamped when its sending began
        if (holdArmed && isDumpRequest (b, dumpSteps[0])
            && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            holdSend();
        auto* watched = watchedEditor.load();
        const bool isConnected = watched != nullptr && watched->isConnected();
        const std::lock_guard<std::mutex> guard (lock);
        timeline.push_back ({ begun, true, b });
        if (closeRequested)
            fail ("nothing-after-close",
                  "the editor sent " + emulator::describe (b).toStdString() + " after the window's close request");

        checkStepAnswered (b);
        if (isDumpRequest (b, dumpSteps[0]))
            lastFirstDumpRequest = begun;
        if (isHeader (b))
        {
            if (transferOpen)
                fail ("one-transfer-at-a-time",
                      "a File Dump header went out while the last transfer had neither EOF nor CANCEL");
            if (! isConnected)
                fail ("header-while-connected", "a File Dump header went out while not connected");
            transferOpen = true;
            headerSent = true;
            cancelAllowed = false;
        }
        else if (isEndOfFile (b) || isCancel (b))
        {
            if (isCancel (b) && ! cancelAllowed)
                fail ("cancel-by-player",
                      "the editor cancelled the upload without the player's Cancel or close of the progress box, or "
                      "the organ's NAK");
            transferOpen = false;
        }

        if (isCancel (b))
            mustCancel = false;
    }

    /** Dump request k+1 goes out only once k operation-completes have come since the current
        search's first dump request: an answer to an older search's request, delivered before
        the click, must not pass for one of this download's. (Within a search a second
        accepted reply starts the download over, and the answers to the first start's
        requests may pass for the new start's: the organ names no step, and the data reaches
        the panel either way.) Under `lock`. */
    void checkStepAnswered (const Bytes& b)
    {
        for (size_t step = 1; step < dumpSteps.size(); ++step)
        {
            if (! isDumpRequest (b, dumpSteps[step]))
                continue;
            const auto first =
                std::find_if (timeline.begin(), timeline.end(),
                              [since = lastConnectClick.load()] (const Stamped& s)
                              { return s.byEditor && s.timeMs >= since && isDumpRequest (s.bytes, dumpSteps[0]); });
            const auto answers = first == timeline.end()
                ? 0
                : std::count_if (delivered.begin(), delivered.end(),
                                 [&] (const Stamped& s)
                                 { return s.timeMs >= first->timeMs && isOperationComplete (s.bytes); });
            if (answers < (long) step)
                fail ("step-after-answer",
                      "dump request " + std::to_string (step + 1) + " went out after " + std::to_string (answers)
                          + " operation-completes since the search's first dump request");
        }
    }

    /** The "hold-send" event: the MIDI thread, which has accepted an identity reply and is
        sending the first dump request before it starts the receive time-out, waits here until
        the message thread has handled the player's Cancel of the search box, or a while: a
        Cancel that waits for the reply's acceptance holds the message thread meanwhile. */
    void holdSend()
    {
        holdArmed = false;
        std::unique_lock<std::mutex> guard (holdLock);
        heldSince = now();
        holding = true;
        holdWake.wait_for (guard, std::chrono::milliseconds ((int) test::scaled (200)),
                           [this] { return holdReleased; });
        holding = false;
        holdReleased = false;
    }

    void releaseHold()
    {
        {
            const std::lock_guard<std::mutex> guard (holdLock);
            holdReleased = holding;
        }
        holdWake.notify_all();
    }

    /** The organ's record of what reached it (a parameter edit, say), on its reading thread. */
    void organGot (const emulator::Message& m)
    {
        const std::lock_guard<std::mutex> guard (lock);
        organReceived.push_back ({ m.timeMs, true, m.bytes });
    }

    // Called once the message is out, with the stamp taken before it went.
    void organSent (const emulator::Message& m)
    {
        const auto& b = m.bytes;
        const std::lock_guard<std::mutex> guard (lock);
        timeline.push_back ({ m.timeMs, false, b });
        if (isCancel (b))
            transferOpen = false;
        if (isNak (b))
            cancelAllowed = true;
    }

    /** Records the first invariant broken; later ones follow from it. Under `lock`. */
    void fail (const std::string& invariant, const std::string& detail)
    {
        if (finding
            || std::find (settings.ignored.begin(), settings.ignored.end(), invariant) != settings.ignored.end())
            return;
        finding = { invariant, detail };
    }

    void failNow (const std::string& invariant, const std::string& detail)
    {
        const std::lock_guard<std::mutex> guard (lock);
        fail (invariant, detail);
    }

    std::vector<Stamped> timelineSince (double t)
    {
        const std::lock_guard<std::mutex> guard (lock);
        std::vector<Stamped> since;
        for (const auto& s : timeline)
            if (s.timeMs >= t)
                since.push_back (s);
        std::stable_sort (since.begin(), since.end(),
                          [] (const Stamped& a, const Stamped& b) { return a.timeMs < b.timeMs; });
        return since;
    }

    //==========================================================================
    // Boxes: each recorded as it opens; one that goes without the player's answer or the
    // window system's act, and is not replaced by a new box, was closed by code.

    struct Box
    {
        int number;
        juce::String text;
        juce::Component::SafePointer<CustomAlertWindow> box;
        const juce::Component* address;   // the safe pointer casts: it is null once the box's own destructor has run
        double openedAt;
        bool answered = false;
    };

    static juce::String textOf (CustomAlertWindow& box)
    {
        return box.getDescription().fromFirstOccurrenceOf (box.getName() + ". ", false, false);
    }

    /** The upload's progress box, whose text is followed by the bytes left once the transfer
        has begun. */
    static bool isProgressBox (CustomAlertWindow& box) { return textOf (box).startsWith (transmittingTonewheelText); }

    void boxOpened (CustomAlertWindow& box)
    {
        const auto text = textOf (box);
        boxes.push_back ({ ++boxesOpened, text, &box, &box, now() });
        box.addComponentListener (this);
        note ("box opened: " + text.trim().toStdString());
        if (! settling && now() >= stepDue)
            postStep();   // a box may be the moment that the next event waits for

        if (text.contains (deletedText) && ! headerSent.load())
            failNow ("deleted-after-header", "\"The tonewheel has been deleted!\" with no header sent");
        if (text == receiveFailedText && ! downloadOfCurrentSearch())
            failNow ("timeout-of-current-link",
                     "the receive time-out ended a download that is not the current search's");
        else if (text == receiveFailedText && searchCancelledAt > lastConnectClick
                 && ! downloadSince (searchCancelledAt))
            failNow ("timeout-after-cancel",
                     "the receive time-out came after the player's Cancel of the search, with no download begun since\n"
                         + timelineAround (searchCancelledAt));
        if (text == lostText)
            checkOrganWasSilent (watchdogTimer, text);
        else if (text == receiveFailedText)
            checkOrganWasSilent (receiveTimer, text);
        // A store or reset keeps its time-out across CONNECT: its box may come in a later link,
        // but only after a request of its own.
        if ((text == storeFailedText && ! requestedBefore (isStoreRequest))
            || (text == resetFailedText && ! requestedBefore (isResetRequest)))
            failNow ("timeout-of-a-request",
                     "a store or reset time-out with no request before it: " + textOf (box).trim().toStdString());
    }

    /** The record of a box, also while the box is being deleted; the newest first, as a box
        may take the address of one that has gone. */
    Box* recordOf (const juce::Component* box)
    {
        for (auto b = boxes.rbegin(); b != boxes.rend(); ++b)
            if (b->address == box)
                return &*b;
        return nullptr;
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        auto* record = recordOf (&component);
        if (record != nullptr)
            note ("box gone: " + record->text.trim().toStdString());
        if (record != nullptr && record->text == searchingText && cancelHeard)
            cancelWhenNotReplaced();
        if (tearingDown || done || record == nullptr)
            return;   // at the sequence's end it ends whatever opened late itself

        // The progress box that the window system closed ends as its Cancel does: by the time
        // its end is handled, the transfer has been cancelled, unless it had ended already.
        if (record->text == transmittingTonewheelText && mustCancel.exchange (false) && transferOpen)
            failUnlessReplaced ("closed-progress-box-cancels",
                                "the progress box that the window system closed ended with the upload running on",
                                record->openedAt);
        if (record->answered)
            return;
        // Closed by code where the course has its reasons: the search box, the two transmit
        // boxes, and "Device not found!" by the download of a late reply.
        static const juce::StringArray closedByCode { searchingText, transmittingParametersText,
                                                      transmittingTonewheelText, notFoundText };
        if (closedByCode.contains (record->text))
            return;
        failUnlessReplaced ("box-closed-by-code",
                            "a box that the player had not answered was closed: \"" + record->text.trim().toStdString()
                                + "\"",
                            record->openedAt);
    }

    /** The search box, whose Cancel was heard, has gone: by the Cancel, which closes it first,
        unless a new box replaced it (a time-out handled before the Cancel's end). */
    void cancelWhenNotReplaced()
    {
        cancelHeard = false;
        juce::MessageManager::callAsync (
            [this, stillHere = alive, openedSoFar = boxesOpened, goneAt = now()]
            {
                if (*stillHere && boxesOpened == openedSoFar)
                    searchCancelledAt = goneAt;
            });
    }

    /** A box that goes is replaced when a new box opens in the same turn (the new box's request
        closes the old one first): the finding counts only when none did. */
    void failUnlessReplaced (const std::string& invariant, const std::string& detail, double since)
    {
        juce::Component::SafePointer<MainContentComponent> editorAlive (editor.get());
        juce::MessageManager::callAsync (
            [this, editorAlive, openedSoFar = boxesOpened, invariant, detail, since]
            {
                if (editorAlive != nullptr && boxesOpened == openedSoFar)
                    failNow (invariant, detail + "\n" + timelineAround (since));
            });
    }

    //==========================================================================
    // The current search: since the last click that switched CONNECT on.

    // The player's clicks only: the time-outs switch CONNECT off through a click of their own.
    // The first notification during the player's click is its own.
    void buttonClicked (juce::Button* button) override
    {
        if (button == searchCancel.getComponent())
        {
            // Heard before the box's own handling: the box still modal then ends with the
            // Cancel's result (one that the window system ended first cancels nothing).
            if (auto* box = button->findParentComponentOfClass<CustomAlertWindow>();
                box != nullptr && box->isCurrentlyModal())
                cancelHeard = true;
            button->removeListener (this);
            searchCancel = nullptr;
            return;
        }
        if (! playerClicking)
            return;
        playerClicking = false;
        lastConnectClick = clickStartedAt;
        reconnectingWithoutTimeOut = false;
        connectOn = button->getToggleState();
    }

    /** Whether the editor sent a request of this kind before (its time-out may also be
        fired early, as the "fire" event does). */
    bool requestedBefore (bool (*kind) (const Bytes&))
    {
        for (const auto& s : timelineSince (0))
            if (s.byEditor && kind (s.bytes))
                return true;
        return false;
    }

    bool downloadOfCurrentSearch()
    {
        if (! connectOn)
            return false;
        for (const auto& s : timelineSince (lastConnectClick))
            if ((! s.byEditor && isAcceptedIdentityReply (s.bytes)) || (s.byEditor && isHeader (s.bytes)))
                return true;
        return false;
    }

    /** Whether a download began since `t` (the first dump request, which the editor sends
        as it accepts a reply, began to go out), or an upload (whose end reconnects): a Cancel
        of the search that meets a reply being accepted ends its download whole, so a
        time-out after it needs an acceptance that began later. (A reply handed over before
        the Cancel may still be accepted after it, its thread held up meanwhile: that is a
        new download.) */
    bool downloadSince (double t)
    {
        const auto since = timelineSince (t);
        return std::any_of (since.begin(), since.end(),
                            [] (const Stamped& m)
                            { return m.byEditor && (isHeader (m.bytes) || isDumpRequest (m.bytes, dumpSteps[0])); });
    }

    /** A box that says the organ was lost or silent comes only when it was: the watchdog's
        answer (any identity reply) or the receive time-out's (the answer to the download's
        third request, or an identity reply in the reconnection after an upload) must not
        have reached the editor within the period that the last request started. The period
        ends early when the explorer fired the timer; half of it is left as margin, for a
        message thread held up while the answer's message waited behind the timer's. An
        operation-complete counts for the third request only once it has gone: one that came
        before may answer an older request, which the editor drops as it crosses the steps. */
    void checkOrganWasSilent (int timer, const juce::String& text)
    {
        const double period = orvane::timing::scaled (orvane::timing::linkTimerMs[(size_t) timer]);
        const double boxAt = now();
        double start = -1;
        bool download = false;
        for (const auto& s : timelineSince (0))
            if (s.byEditor && s.timeMs <= boxAt
                && (isIdentityRequest (s.bytes) || (timer == receiveTimer && isDumpRequest (s.bytes, dumpSteps[0]))))
            {
                start = s.timeMs;
                download = ! isIdentityRequest (s.bytes);
            }
        if (start < 0)
            return;
        double end = std::min (start + period, boxAt);
        if (firedAt[(size_t) timer] > start)
            end = std::min (end, firedAt[(size_t) timer]);
        end -= period / 2;

        double thirdRequest = -1;
        for (const auto& s : timelineSince (start))
            if (s.byEditor && s.timeMs <= boxAt && isDumpRequest (s.bytes, dumpSteps[2]))
                thirdRequest = s.timeMs;
        if (download && thirdRequest < 0)
            return;
        std::optional<double> answeredAt;
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& m : delivered)
                if (m.timeMs > start && m.timeMs < end && ! answeredAt
                    && (download ? m.timeMs > thirdRequest && isOperationComplete (m.bytes)
                                 : isIdentityReply (m.bytes)))
                    answeredAt = m.timeMs;
        }
        if (answeredAt)
            failNow ("silent-organ-box",
                     "\"" + text.trim().toStdString() + "\" though the organ's answer reached the editor "
                         + std::to_string ((int) (*answeredAt - start)) + " ms into the "
                         + std::to_string ((int) period) + " ms period\n" + timelineAround (start));
    }

    /** On connecting: an identity reply that the editor accepts in the current search, then
        the three dump requests in their order, and three operation-completes since the reply.
        The organ's operation-complete names no step, so the editor counts them: a second
        accepted reply during the download starts it over while the answers to the first
        requests are on their way, and those count for the new steps; an unasked one counts as
        an answer too (the editor connects early; the late data still reaches the controls). */
    void checkDownloadBeforeConnecting()
    {
        // What the editor got, stamped before it handled it, and what it sent: the organ's own
        // record of a message may come only after the editor has acted on it.
        auto since = timelineSince (lastConnectClick);
        since.erase (std::remove_if (since.begin(), since.end(), [] (const Stamped& m) { return ! m.byEditor; }),
                     since.end());
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& m : delivered)
                if (m.timeMs >= lastConnectClick)
                    since.push_back (m);
        }
        std::stable_sort (since.begin(), since.end(),
                          [] (const Stamped& a, const Stamped& b) { return a.timeMs < b.timeMs; });
        const auto reply =
            std::find_if (since.begin(), since.end(),
                          [] (const Stamped& m) { return ! m.byEditor && isAcceptedIdentityReply (m.bytes); });
        size_t step = 0;
        int answers = 0;
        for (auto it = reply; it != since.end(); ++it)
        {
            if (it->byEditor && step < dumpSteps.size() && isDumpRequest (it->bytes, dumpSteps[step]))
                ++step;
            else if (! it->byEditor && isOperationComplete (it->bytes))
                ++answers;
        }

        std::string missing;
        if (! connectOn)
            missing = "CONNECT on";
        else if (reply == since.end())
            missing = "an accepted identity reply";
        else if (step < dumpSteps.size())
            missing = "dump request " + std::to_string (step + 1) + " after the accepted identity reply";
        else if (answers < 3)
            missing = "three operation-completes after the accepted identity reply";
        if (! missing.empty())
            failNow ("connected-after-download",
                     "connected without " + missing + " in the current search\n" + timelineAround (lastConnectClick));
    }

    /** What the message thread did and saw, for the timeline of a finding. */
    void note (std::string what)
    {
        const std::lock_guard<std::mutex> guard (lock);
        happenings.emplace_back (now(), std::move (what));
    }

    /** The messages of the last second before `t` and all after it, with their times from `t`:
        what the editor sent, what the organ sent, what the editor's input delivered, and what
        the message thread did and saw. */
    std::string timelineAround (double t)
    {
        auto messages = timelineSince (t - 1000);
        std::vector<std::pair<double, std::string>> lines;
        for (const auto& m : messages)
            lines.emplace_back (m.timeMs, m.byEditor ? "editor sent: " : "organ sent: ");
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& m : delivered)
                if (m.timeMs >= t - 1000)
                {
                    messages.push_back (m);
                    lines.emplace_back (m.timeMs, "editor got: ");
                }
            for (const auto& [time, what] : happenings)
                if (time >= t - 1000)
                {
                    messages.push_back ({ time, false, {} });
                    lines.emplace_back (time, what);
                }
        }
        std::vector<size_t> order (messages.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort (order.begin(), order.end(),
                          [&] (size_t a, size_t b) { return lines[a].first < lines[b].first; });
        std::ostringstream out;
        for (auto i : order)
        {
            out << "    " << (int) std::lround (messages[i].timeMs - t) << " ms " << lines[i].second;
            if (! messages[i].bytes.empty())
                out << emulator::describe (messages[i].bytes).toStdString() << "  " << test::hex (messages[i].bytes);
            out << "\n";
        }
        return out.str();
    }

    //==========================================================================
    // State as the panel and the link show it (message thread).

    CustomAlertWindow* openBox() const { return Access::messageBox (*editor); }
    /** The TONEWHEEL menu: a window in modal state that is not a box (the block that a file
        dialog puts over the panel has no window). */
    bool menuOpen() const
    {
        auto* top = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        return top != nullptr && top->isOnDesktop() && dynamic_cast<CustomAlertWindow*> (top) == nullptr;
    }

    /** A timer of the link's course runs, or a download step awaits its answer. A store or
        reset whose time-out the player switched off may wait for good: an organ that never
        confirms it leaves it pending, at rest. */
    bool linkBusy() const
    {
        for (int timer : { searchTimer, receiveTimer, storeTimer, resetTimer, bulkSendTimer })
            if (Access::isTimerRunning (*editor, timer))
                return true;
        const auto pending = editor->getPendingOperation();
        return pending >= downloadStep1 && pending <= downloadStep3;
    }

    bool nothingOpen()
    {
        return openBox() == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
            && openDialogs().empty();
    }

    /** The open file dialogs, looked up every few milliseconds (a folder listing each step
        would slow the steps down). */
    const std::vector<Dialogs::Open>& openDialogs()
    {
        if (now() - dialogsSeenAt > 3)
        {
            dialogsSeen = dialogs.open();
            dialogsSeenAt = now();
        }
        return dialogsSeen;
    }

    void answer (const Dialogs::Open& dialog, const juce::String& path)
    {
        dialogs.answer (dialog, path);
        dialogsSeenAt = 0;
    }

    bool indicatorOn()
    {
        static const auto on =
            juce::ImageCache::getFromMemory (SkinData::indicator_on_png, SkinData::indicator_on_pngSize);
        return Access::connectionIndicator (*editor).getImage() == on;
    }

    void checkState()
    {
        const bool isConnected = editor->isConnected();
        if (isConnected && ! wasConnected)
        {
            checkDownloadBeforeConnecting();
            reconnectingWithoutTimeOut = false;
        }
        wasConnected = isConnected;
        if (auto panel = panelState(); panel != lastPanel)
        {
            note ("panel: " + panel);
            lastPanel = std::move (panel);
        }

        // A disagreement counts once it has lasted, over timer ticks. The MIDI thread stops the
        // link's timers before the message thread hears why (a refused reply, say); and a box
        // whose loop has ended returns only once the batch of posted messages being dispatched
        // is done (the framework hands out in one batch also what is posted meanwhile): the
        // code after the box then puts the panel right.
        if (panelDisagreement().empty())
            disagreeingSince.reset();
        else if (! disagreeingSince)
            disagreeingSince = std::make_pair (now(), 0);

        checkTimersEnd();
        if (! atRest())
            restSince.reset();
        else if (! restSince)
            restSince = std::make_pair (now(), 0);
        else
            ++restSince->second;
    }

    /** The watchdog runs only while connected; a search ends (found, not found or cancelled)
        within its steps, one for each pair and one more, and a reconnection after a transfer
        ends connected or with a box within its receive time-out, counted from its start or
        from the first dump request that restarted it. A little over a second is left for a
        message thread held up. The player's Cancel of an upload reconnects with no time-out. */
    void checkTimersEnd()
    {
        const bool isConnected = editor->isConnected();
        if (Access::isTimerRunning (*editor, watchdogTimer) && ! isConnected)
            failNow ("watchdog-while-connected",
                     "the watchdog runs while not connected\n" + describeState() + "\n"
                         + timelineAround (lastConnectClick));

        const double slack = test::scaled (1000);
        if (Access::isTimerRunning (*editor, searchTimer)
            && now() - lastConnectClick
                > searchSteps * orvane::timing::scaled (orvane::timing::linkTimerMs[searchTimer]) + slack)
            failNow ("search-ends",
                     "the search still runs " + std::to_string ((int) (now() - lastConnectClick))
                         + " ms after CONNECT, over " + std::to_string (searchSteps) + " steps\n" + describeState()
                         + "\n" + timelineAround (lastConnectClick));

        const bool reconnecting = ! isConnected && indicatorOn() && Access::connectButton (*editor).getToggleState()
            && ! reconnectingWithoutTimeOut && openBox() == nullptr;
        if (! reconnecting)
        {
            reconnectingSince.reset();
            return;
        }
        if (! reconnectingSince)
            reconnectingSince = now();
        const double from = std::max (*reconnectingSince, lastFirstDumpRequest.load());
        if (now() - from > orvane::timing::scaled (orvane::timing::linkTimerMs[receiveTimer]) + slack)
            failNow ("reconnection-ends",
                     "the reconnection after a transfer neither connected nor showed a box within its time-out\n"
                         + describeState() + "\n" + timelineAround (*reconnectingSince));
    }

    /** The link at rest: connected, nothing open, no search, download, store, reset, bulk
        send or transfer under way (the transfer by the link's record: the panel's own state
        is what a try tests). */
    bool atRest()
    {
        return editor->isConnected() && nothingOpen() && ! linkBusy() && editor->getPendingOperation() == noOperation
            && ! transferOpen && Access::connectButton (*editor).getToggleState() && indicatorOn();
    }

    /** At rest for a few steps and longer than a box's ended loop takes to return: the code
        after such a loop has run. */
    bool restHeld() const
    {
        return restSince && restSince->second >= 3 && now() - restSince->first >= test::scaled (25);
    }

    /** On each timer tick: a disagreement that has lasted is a finding. */
    void checkLastingDisagreement()
    {
        if (! disagreeingSince)
            return;
        auto& [since, ticks] = *disagreeingSince;
        if (++ticks < 20 || now() - since < 100)
            return;
        if (const auto still = panelDisagreement(); ! still.empty())
            failNow ("panel-agrees", still + "\n" + describeState() + "\n" + timelineAround (lastConnectClick));
        disagreeingSince.reset();
    }

    /** At rest (nothing open, no link timer or operation), what of CONNECT's toggle, the
        indicator and `connected` disagrees; empty when they agree or the link is not at rest.
        A reconnection after the player's Cancel is under way until an answer or CONNECT: the
        panel shows the link meanwhile. */
    std::string panelDisagreement()
    {
        if (! nothingOpen() || linkBusy())
            return {};
        const bool isConnected = editor->isConnected();
        const bool toggle = Access::connectButton (*editor).getToggleState();
        const bool lit = indicatorOn();
        if (toggle == isConnected && lit == isConnected)
            return {};
        if (reconnectingWithoutTimeOut && toggle && lit)
            return {};
        return "at rest, CONNECT " + std::string (toggle ? "on" : "off") + ", indicator " + (lit ? "on" : "off")
            + ", connected " + (isConnected ? "true" : "false");
    }

    /** No file dialog opens while a box is open: the box holds the panel (a click that slipped
        under it, its press before the box, must not reach a dialog). A box that opens while a
        dialog waits is the course: it comes above the dialog's block in the modal stack, whose
        top is index 0. The block is the one modal component that has no window of its own. */
    void checkNoDialogUnderBox()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        bool dialogAbove = false;
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
        {
            auto* component = modal->getModalComponent (i);
            if (component != nullptr && ! component->isOnDesktop())
                dialogAbove = true;
            else if (auto* box = dynamic_cast<CustomAlertWindow*> (component); box != nullptr && dialogAbove)
                failNow ("no-dialog-under-box",
                         "a file dialog opened under the box \"" + textOf (*box).trim().toStdString() + "\"");
        }
    }

    //==========================================================================
    // The steps: a timer that runs in every modal loop (the boxes', the menu's, the file
    // dialog's) takes the next step; an event that needs no time is followed at once by a
    // posted step, so that a run of them is not held to the timer's pace. (A step may not post
    // the next for good: the framework hands the posted messages out in one batch, including
    // those posted meanwhile, and the window system's events would wait behind them.)

    void timerCallback() override
    {
        if (closeRequested)
        {
            lastTick = now();
            return;   // the loops are ending
        }
        checkLastingDisagreement();
        if (done)
            finish();   // a click handled late may still open a dialog, a box or the menu
        else
            step();
    }

    void postStep()
    {
        juce::MessageManager::callAsync (
            [this, stillHere = alive]
            {
                if (*stillHere && ! done)
                    step();
            });
    }

    void step()
    {
        lastTick = now();
        if (closeRequested)
            return;   // the close request is the last event
        checkState();
        checkNoDialogUnderBox();
        if (pendingMenuSlot >= 0)
            chooseFromMenu();
        if (now() < stepDue)
            return;
        if (! awaiting.empty())
        {
            if (! holds (awaiting) && now() < awaitUntil)
                return;
            awaiting.clear();
        }

        bool goOn = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (! finding)
                goOn = true;
        }
        if (! goOn)
        {
            finish();
            return;
        }
        if (holding && searchCancelledAt > heldSince)
            releaseHold();
        if (trial)
        {
            advanceTrial();
            return;
        }

        if (! settling)
        {
            if (auto next = nextEvent())
            {
                // A stall holds the message thread up once this step has ended, before and
                // after the event that follows it: that event is applied in the same step, so
                // that what it posts is handled between the two holds.
                take (*next);
                if (next->name == "stall")
                    if (auto held = nextEvent())
                    {
                        take (*held);
                        apply (*next);
                    }
                if (now() >= stepDue)
                    postStep();
                return;
            }
            settling = true;
            settleDeadline = now() + 30000 * settings.timeScale + test::scaled (5000);
        }
        settle();
    }

    void take (const Event& e)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            applied.push_back (e);
        }
        note ("event " + format ({ e }));
        apply (e);
    }

    /** The list's next event, or a random one while the sequence is shorter than its length
        (or a motif is under way); nothing once it is over. */
    std::optional<Event> nextEvent()
    {
        if (scripted)
            return position < events.size() ? std::optional<Event> (events[position++]) : std::nullopt;
        if ((int) applied.size() < settings.length || ! motif.empty())
            return chooseAllowed();
        return std::nullopt;
    }

    /** Answers whatever is left open, until the link rests: nothing open and no link timer or
        operation left for a while. */
    void settle()
    {
        if (now() > settleDeadline)
        {
            failNow ("editor-answers", "the link never came to rest: " + describeState());
            finish();
            return;
        }

        if (const auto open = openDialogs(); ! open.empty())
            answer (open.front(), {});
        else if (menuOpen())
            juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (0);
        else if (auto* box = openBox();
                 box != nullptr && (box != settlePressed.getComponent() || now() - settlePressedAt > 20))
        {
            settlePressed = box;
            settlePressedAt = now();
            pressButton (*box, -1);
        }

        if (nothingOpen() && ! linkBusy())
        {
            if (++quietTicks >= 5 && ! disagreeingSince)   // a disagreement is seen out first
                finish();
        }
        else
        {
            quietTicks = 0;
        }
        stepDue = now() + 1;
    }

    /** Ends the sequence; a box or menu still open is ended too, so that its loop returns. */
    void finish()
    {
        done = true;
        trial.reset();
        releaseHold();
        for (auto& d : dialogs.open())
            dialogs.answer (d, {});
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    std::string panelState()
    {
        std::ostringstream out;
        out << "CONNECT " << (Access::connectButton (*editor).getToggleState() ? "on" : "off") << ", indicator "
            << (indicatorOn() ? "on" : "off") << ", connected " << (editor->isConnected() ? "true" : "false")
            << ", pending " << (int) editor->getPendingOperation() << ", timers";
        for (int timer = 0; timer < (int) orvane::timing::linkTimerMs.size(); ++timer)
            if (Access::isTimerRunning (*editor, timer))
                out << " " << timer;
        return out.str();
    }

    std::string describeState()
    {
        return "box "
            + (openBox() != nullptr ? "\"" + textOf (*openBox()).trim().toStdString() + "\"" : std::string ("none"))
            + ", modal " + std::to_string (juce::ModalComponentManager::getInstance()->getNumModalComponents())
            + ", dialogs " + std::to_string (openDialogs().size()) + ", " + panelState();
    }

    //==========================================================================
    // Tries: at rest, the player clicks a button (or edits a parameter) and its effect must
    // come: a dead button is found in the sequence that killed it. A try waits for the rest
    // first, and ends without a verdict when the link moves on meanwhile (the watchdog loses a
    // silent organ, say); once its effect has come it closes what it opened.

    struct Trial
    {
        std::string name;
        int phase = 0;      // 0 awaiting the rest, 1 awaiting the effect, 2 awaiting the store's answer
        double until = 0;   // the phase's limit
        double actedAt = 0;
        int generation = 0;     // of the marker posted behind the click
        bool handled = false;   // the click has been handled: the marker behind it has run
        double oldValue = 0;    // try-edit: the slider's value before
    };

    static constexpr int editedParameter = 35;

    void startTrial (const std::string& name)
    {
        trial = Trial { name };
        trial->until = now() + 5000 * settings.timeScale + test::scaled (500);
    }

    void advanceTrial()
    {
        auto& t = *trial;
        if (t.phase == 0)
        {
            if (restHeld())
                actOnTrial();
            else if (now() > t.until)
                trial.reset();   // never at rest: nothing tried
            return;
        }
        if (t.phase == 2)
        {
            // The store's answer, or its time-out: its box is answered, any other left.
            if (auto* box = openBox())
            {
                if (textOf (*box) == storedText || textOf (*box) == storeFailedText)
                    pressButton (*box, 0);
                trial.reset();
            }
            else if (now() > t.until)
                trial.reset();
            return;
        }
        if (trialEffectCame())
            closeTrial();
        else if (trialMovedOn())
            trial.reset();
        else if (t.handled && now() > t.until)
        {
            const auto invariant =
                std::find_if (tries.begin(), tries.end(), [&] (const auto& p) { return p.first == t.name; })->second;
            failNow (invariant,
                     t.name + " at rest had no effect within " + std::to_string ((int) (now() - t.actedAt)) + " ms\n"
                         + describeState() + "\n" + timelineAround (lastConnectClick));
            trial.reset();
        }
    }

    void actOnTrial()
    {
        auto& t = *trial;
        t.phase = 1;
        t.actedAt = now();
        bool clicked = true;
        if (t.name == "try-tonewheel")
            clicked = click (Access::tonewheelButton (*editor));
        else if (t.name == "try-store")
            clicked = click (Access::storeButton (*editor));
        else if (t.name == "try-reset")
            clicked = click (Access::resetButton (*editor));
        else if (t.name == "try-open")
            clicked = click (Access::openButton (*editor));
        else if (t.name == "try-save")
            clicked = click (Access::saveButton (*editor));
        else if (t.name == "try-connect-off")
            clickConnect();
        else if (t.name == "try-edit")
        {
            auto& slider = Access::slider (*editor, editedParameter);
            t.oldValue = slider.getValue();
            slider.setValue (t.oldValue == slider.getMaximum() ? slider.getMinimum() : slider.getMaximum(),
                             juce::sendNotificationSync);
        }
        if (! clicked)
        {
            trial.reset();
            return;
        }
        // Posted behind the click: once it runs, the click has been handled.
        t.generation = ++trialGeneration;
        juce::MessageManager::callAsync (
            [this, stillHere = alive, generation = t.generation]
            {
                if (*stillHere && trial && trial->generation == generation)
                    trialHandled();
            });
    }

    /** The click's handler has run. The menu, the store request and the question come within
        it: a little grace is left for them. The dialog's stand-in is a process to start, the
        organ and the ports are other threads: they get longer. */
    void trialHandled()
    {
        auto& t = *trial;
        t.handled = true;
        const bool within = t.name == "try-tonewheel" || t.name == "try-store" || t.name == "try-reset";
        t.until = now() + test::scaled (within ? 200 : 3000);
    }

    bool trialEffectCame()
    {
        const auto& t = *trial;
        if (t.name == "try-tonewheel")
            return menuOpen() || menuWatch.shownAt >= t.actedAt;
        if (t.name == "try-reset")
        {
            auto* record = openBox() != nullptr ? recordOf (openBox()) : nullptr;
            return record != nullptr && buttonsOf (*openBox()).size() == 2 && record->openedAt >= t.actedAt;
        }
        if (t.name == "try-open" || t.name == "try-save")
        {
            const auto& open = openDialogs();
            return std::any_of (open.begin(), open.end(),
                                [&] (const Dialogs::Open& d) {
                                    return d.title.startsWith (t.name == "try-open" ? "Open Project" : "Save Project");
                                });
        }
        if (t.name == "try-connect-off")
        {
            const auto port = emulator::Options().portName;
            return organ->getConnectionCount (port, true) == 0 && organ->getConnectionCount (port, false) == 0;
        }
        const std::lock_guard<std::mutex> guard (lock);
        if (t.name == "try-store")
            return std::any_of (timeline.begin(), timeline.end(),
                                [&] (const Stamped& m)
                                { return m.byEditor && m.timeMs >= t.actedAt && isStoreRequest (m.bytes); });
        return std::any_of (organReceived.begin(), organReceived.end(),
                            [&] (const Stamped& m)
                            { return m.timeMs >= t.actedAt && isFloatParameter (m.bytes, editedParameter); });
    }

    /** The link left the rest by another way than the try's: no verdict. */
    bool trialMovedOn()
    {
        const auto& t = *trial;
        if (t.name == "try-connect-off")
            return openBox() != nullptr;
        return ! editor->isConnected() || openBox() != nullptr
            || (t.name != "try-open" && t.name != "try-save" && ! openDialogs().empty());
    }

    /** Closes what the try opened: the menu dismissed, the question answered No, the dialog
        cancelled, the edit taken back, CONNECT clicked on again; the store's answer awaited. */
    void closeTrial()
    {
        auto& t = *trial;
        if (t.name == "try-tonewheel")
        {
            if (menuOpen())   // the framework may have dismissed it already
                juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (0);
        }
        else if (t.name == "try-reset")
            pressButton (*openBox(), 1);
        else if (t.name == "try-open" || t.name == "try-save")
            answer (openDialogs().back(), {});
        else if (t.name == "try-edit")
            Access::slider (*editor, editedParameter).setValue (t.oldValue, juce::sendNotificationSync);
        else if (t.name == "try-connect-off")
            clickConnect();
        else if (t.name == "try-store")
        {
            t.phase = 2;
            t.until = now() + orvane::timing::scaled (orvane::timing::linkTimerMs[storeTimer]) + test::scaled (2000);
            return;
        }
        trial.reset();
    }

    //==========================================================================
    // Choosing the next event from what is open.

    int pick (std::initializer_list<int> values)
    {
        std::uniform_int_distribution<size_t> d (0, values.size() - 1);
        return *(values.begin() + d (random));
    }
    bool chance (double p) { return std::uniform_real_distribution<double> (0, 1) (random) < p; }

    /** One of the link's timers that runs, chosen at random; any when none runs. */
    int runningTimer()
    {
        std::vector<int> running;
        for (int timer = 0; timer < (int) orvane::timing::linkTimerMs.size(); ++timer)
            if (Access::isTimerRunning (*editor, timer))
                running.push_back (timer);
        if (running.empty())
            return pick ({ 0, 1, 2, 3, 4, 5 });
        return running[std::uniform_int_distribution<size_t> (0, running.size() - 1) (random)];
    }

    //==========================================================================
    // Motifs: runs of events that lead the link into the states where the narrow windows of
    // its course lie (an upload under way, a request the organ leaves unanswered across a new
    // link, a download behind a box or with no box), which random events reach once in
    // hundreds of sequences. A motif starts at a random moment; an event of it that needs a
    // state comes after an "await-" of that state, so that a replay waits as the sequence did,
    // and random events come between.

    struct MotifStep
    {
        std::string name;
        std::vector<int> args;   // one is picked
        std::string need;        // one of `needs`, or empty
    };
    using Motif = std::vector<MotifStep>;

    static const std::vector<Motif>& motifs()
    {
        // An upload that the organ ends (its CANCEL of a packet or after EOF, or three NAKs of a
        // packet), its abort box answered once the reconnection may have connected behind it,
        // and TONEWHEEL tried once the link rests again.
        static const auto endedUpload = [] (const MotifStep& fault)
        {
            return Motif { fault,
                           { "tonewheel", { 3, 4, 5 }, "connected" },
                           { "dialog", { 1, 11 }, "dialog" },
                           { "press", { 0 }, "question" },
                           { "wait", { 1500, 3500, 7000 }, "ok-box" },
                           { "press", { 0 }, "ok-box" },
                           { "try-tonewheel", {}, "connected" } };
        };
        static const std::vector<Motif> all {
            // An upload, for what happens during its transfer.
            { { "tonewheel", { 3, 4, 5 }, "connected" },
              { "dialog", { 1, 11 }, "dialog" },
              { "press", { 0 }, "question" } },
            endedUpload ({ "organ-cancel", { 2, 3 }, "" }),
            endedUpload ({ "nak", { 3 }, "" }),
            // The player's Cancel of the search while the MIDI thread, which has accepted the
            // organ's reply, sends the first dump request: the download must end whole.
            { { "hold-send", {}, "" }, { "connect", {}, "connect-off" }, { "press", { 0 }, "held" } },
            // A second upload chosen behind the first's file dialog, its file given during the
            // first transfer.
            { { "tonewheel", { 3, 4, 5 }, "connected" },
              { "tonewheel", { 3, 4, 5 }, "dialog" },
              { "dialog", { 11 }, "two-dialogs" },
              { "press", { 0 }, "question" },
              { "dialog", { 1 }, "progress-box" },
              { "press", { 0 }, "question" } },
            // A store the organ leaves unanswered, then a new link to an organ that answers
            // late: its time-out comes over "Device not found!", its reply after that.
            { { "delay-store", { -1 }, "" },
              { "store", {}, "connected" },
              { "connect", {}, "rest" },
              { "delay-identity", { 2000, 7000 }, "" },
              { "connect", {}, "connect-off" },
              { "fire", { storeTimer }, "not-found-box" },
              { "wait", { 7000 }, "" } },
            // A project sent while a store's time-out is due.
            { { "delay-store", { -1 }, "" },
              { "store", {}, "connected" },
              { "open", {}, "rest" },
              { "dialog", { 1 }, "dialog" },
              { "fire", { storeTimer }, "transmit-box" } },
            // A late reply on the ports that "Device not found!" left open, and a new search
            // clicked while its download waits, with the message thread held up around the
            // click: an answer to the old download comes before the click is handled, the new
            // search's reply before that answer is.
            { { "delay-identity", { 7000 }, "" },
              { "delay-dump1", { 300 }, "" },
              { "connect", {}, "connect-off" },
              { "press", { 0 }, "not-found-box" },
              { "delay-identity", { 0 }, "" },
              { "delay-dump1", { 2000, 3500 }, "download" },
              { "stall", { 700, 1500 }, "" },
              { "connect", {}, "" } },
        };
        return all;
    }

    bool holds (const std::string& need)
    {
        auto* box = openBox();
        const bool atRest = box == nullptr && nothingOpen();
        const bool toggleOn = Access::connectButton (*editor).getToggleState();
        const auto pending = editor->getPendingOperation();
        if (need == "connected")
            return atRest && editor->isConnected();
        if (need == "rest")
            return atRest;
        if (need == "connect-off")
            return atRest && ! toggleOn;
        if (need == "dialog")
            return ! openDialogs().empty();
        if (need == "two-dialogs")
            return openDialogs().size() >= 2;
        if (need == "box")
            return box != nullptr;
        if (need == "question")   // Yes and No: the upload's overwrite warning, say, not the progress box's Cancel
            return box != nullptr && buttonsOf (*box).size() == 2;
        if (need == "progress-box")
            return box != nullptr && isProgressBox (*box);
        if (need == "not-found-box")
            return box != nullptr && textOf (*box) == notFoundText;
        if (need == "transmit-box")
            return box != nullptr && textOf (*box) == transmittingParametersText;
        if (need == "ok-box")   // the one button of a result: an upload's abort, say
            return box != nullptr && buttonsOf (*box).size() == 1 && ! isProgressBox (*box)
                && textOf (*box) != searchingText;
        if (need == "held")   // the first dump request held on the MIDI thread, the search box open
            return holding && box != nullptr && textOf (*box) == searchingText;
        if (need == "download")   // a download step with no box, CONNECT off: a click starts a search
            return box == nullptr && ! toggleOn && pending >= downloadStep1 && pending <= downloadStep3;
        return true;
    }

    /** The motif's next event, the await of what it needs, or nothing: random events come
        between, or the motif is over, or what it awaited never came. */
    std::optional<Event> fromMotif()
    {
        if (motif.empty())
            return std::nullopt;
        const auto& next = motif.front();
        if (next.need.empty() || holds (next.need))
        {
            Event e { next.name,
                      next.args.empty()
                          ? 0
                          : next.args[std::uniform_int_distribution<size_t> (0, next.args.size() - 1) (random)] };
            motif.erase (motif.begin());
            motifAwaited = motifLedIn = false;
            return e;
        }
        // A motif that needs the organ connected clicks CONNECT first when it is off, and one
        // that needs it off clicks it when the organ is connected.
        if (! motifLedIn
            && ((next.need == "connected" && holds ("connect-off"))
                || (next.need == "connect-off" && holds ("connected"))))
        {
            motifLedIn = true;
            return Event { "connect", 0 };
        }
        if (motifAwaited)
        {
            motif.clear();   // the random events led elsewhere
            return std::nullopt;
        }
        if (chance (0.2))
            return std::nullopt;
        motifAwaited = true;
        return Event { awaitPrefix + next.need, 0 };
    }

    Event chooseAllowed()
    {
        if (motif.empty() && chance (0.05))
        {
            const auto& all = motifs();
            motif = all[std::uniform_int_distribution<size_t> (0, all.size() - 1) (random)];
            motifAwaited = motifLedIn = false;
        }
        if (auto e = fromMotif())
        {
            if (allowed (*e))
                return *e;
            motif.clear();
        }
        for (;;)
            if (auto e = choose(); allowed (e))
                return e;
    }

    bool allowed (const Event& e) const
    {
        return std::find (settings.without.begin(), settings.without.end(), e.name) == settings.without.end();
    }

    Event choose()
    {
        // The window's close ends the sequence: now and then with a box or dialog open, more
        // often as the last event.
        const bool somethingOpen = openBox() != nullptr || ! openDialogs().empty();
        if (chance ((int) applied.size() + 1 == settings.length ? 0.15 : (somethingOpen ? 0.02 : 0.003)))
            return { "quit", 0 };
        if (auto* box = openBox())
        {
            // The boxes that code may still close (the search's, "Device not found!" behind
            // which a late reply may connect, and the progress box) are left to their course
            // mostly, so that the window system, the organ and the timers act on them; the
            // others are answered soon.
            const bool underWay =
                textOf (*box) == searchingText || textOf (*box) == notFoundText || isProgressBox (*box);
            if (chance (underWay ? 0.05 : 0.4))
                return { "press", pick ({ 0, 0, 1 }) };   // a question's Yes more often than its No
            if (chance (underWay ? 0.15 : 0.08))
                return { pick ({ 0, 0, 1, 2 }) == 0 ? "wm-close" : (chance (0.5) ? "minimise" : "hide"), 0 };
            if (chance (0.03))
                return { "slipped", pick ({ 0, 1, 2 }) };
        }
        if (! openDialogs().empty())
        {
            if (chance (0.3))
                return { "dialog", pick ({ 0, 1, 1, 1, 2 }) + (chance (0.5) ? 10 : 0) };
            // The player clicks the panel behind the dialog, which must block it.
            if (chance (0.15))
                return chance (0.5) ? Event { "tonewheel", pick ({ 3, 4, 5 }) }
                                    : Event { chance (0.5) ? "open" : "save", 0 };
        }
        if (! Access::connectButton (*editor).getToggleState() && chance (0.3))
            return { "connect", 0 };
        // At rest, now and then a try, TONEWHEEL the most (the upload's course can leave it dead).
        if (restHeld() && chance (0.1))
            return { chance (0.4) ? "try-tonewheel" : tries[(size_t) pick ({ 0, 1, 2, 3, 4, 5, 6 })].first, 0 };
        // A connected organ is what the player uploads to: without this, one sequence in
        // hundreds reached a transfer.
        if (editor->isConnected() && ! somethingOpen && chance (0.25))
            return { "tonewheel", pick ({ 3, 4, 5 }) };

        const double r = std::uniform_real_distribution<double> (0, 1) (random);
        if (r < 0.3)
            return { "wait", pick ({ 0, 20, 50, 100, 300, 300, 600, 1500, 3500, 7000 }) };
        if (r < 0.65)
        {
            switch (pick ({ 0, 0, 0, 1, 2, 3, 3, 4, 5, 5, 5, 6 }))
            {
                case 0: return { "connect", 0 };
                case 1: return { "store", 0 };
                case 2: return { "reset", 0 };
                case 3: return { "open", 0 };
                case 4: return { "save", 0 };
                case 5: return { "tonewheel", chance (0.9) ? pick ({ 3, 4, 5 }) : 0 };
                default: return { "fire", runningTimer() };
            }
        }
        if (r < 0.8)
        {
            const auto& name = delayEvents[(size_t) pick ({ 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 })];
            return { name, pick ({ 0, 0, 50, 300, 700, 2000, 7000, -1 }) };
        }
        switch (pick ({ 0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 8, 9, 10 }))
        {
            case 0: return { "refuse", chance (0.5) ? 0 : pick ({ 1, 2, 3 }) };
            case 1: return { "silent", pick ({ 0, 1 }) };
            case 2: return { "nak", pick ({ 0, 1, 3 }) };
            case 3: return { "organ-cancel", pick ({ 0, 1, 2, 3 }) };
            case 4: return { "unplug", 0 };
            case 5: return { "plug", 0 };
            case 6: return { "send-reply", 0 };
            case 7: return { "send-complete", 0 };
            case 8: return { "send-ack", 0 };
            case 9: return { "send-nak", 0 };
            default: return { "send-cancel", 0 };
        }
    }

    //==========================================================================
    // Applying an event.

    /** Clicks as the mouse does, unless a box holds the input: a box's modal state keeps the
        mouse from the panel, a file dialog does not. */
    bool click (juce::Button& button)
    {
        if (button.isCurrentlyBlockedByAnotherModalComponent())
            return false;
        button.triggerClick();
        return true;
    }

    /** The player's click on CONNECT, handled later as the mouse's release is, and as the
        framework handles a click: a toggle with its notification. Done here rather than by
        the framework's posted click, so that it can be told from a time-out's switching off
        that is handled before it. */
    void clickConnect()
    {
        auto& button = Access::connectButton (*editor);
        if (button.isCurrentlyBlockedByAnotherModalComponent())
            return;
        juce::Component::SafePointer<juce::Button> safe (&button);
        juce::MessageManager::callAsync (
            [this, safe, stillHere = alive]
            {
                if (! *stillHere || safe == nullptr || ! safe->isEnabled())
                    return;
                playerClicking = true;
                clickStartedAt = now();   // before the click's handler sends anything
                auto& ports = editor->getMidiPorts();
                searchSteps = std::max (1, ports.getInputNames().size() * ports.getOutputNames().size()) + 2;
                safe->setToggleState (! safe->getToggleState(), juce::sendNotification);
                playerClicking = false;
            });
    }

    static std::vector<juce::Button*> buttonsOf (CustomAlertWindow& box)
    {
        std::vector<juce::Button*> buttons;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons.push_back (button);
        return buttons;
    }

    /** Presses a button of the box (-1: its last), as the player does. */
    void pressButton (CustomAlertWindow& box, int index)
    {
        const auto buttons = buttonsOf (box);
        if (buttons.empty())
            return;
        auto* button = buttons[index < 0 || index >= (int) buttons.size() ? buttons.size() - 1 : (size_t) index];
        answeredByPlayer (box);
        if (isProgressBox (box))
            playerCancelsUpload();
        if (textOf (box) == searchingText)
        {
            // The search's Cancel, heard when its click is handled, counts once the box has gone
            // by it: a box that ends or replaces the search box first (the window system's
            // close, a time-out's) leaves it cancelling nothing.
            searchCancel = button;
            button->addListener (this);
        }
        button->triggerClick();
    }

    void answeredByPlayer (CustomAlertWindow& box)
    {
        if (auto* record = recordOf (&box))
            record->answered = true;
    }

    void chooseFromMenu()
    {
        if (menuOpen())
        {
            juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (pendingMenuSlot);
            pendingMenuSlot = -1;
        }
        else if (now() > menuDeadline)
        {
            pendingMenuSlot = -1;
        }
    }

    void answerDialog (int arg)
    {
        const auto open = openDialogs();
        if (open.empty())
            return;
        const auto& dialog = arg >= 10 ? open.back() : open.front();
        answer (dialog, pathFor (dialog, arg % 10));
    }

    /** The dialog's answer: nothing (0), a good file (1) or a corrupt one (2). */
    juce::String pathFor (const Dialogs::Open& dialog, int kind) const
    {
        const bool project = dialog.title.contains ("Project");
        if (kind == 1)
            return dialog.title.startsWith ("Save")
                ? fileFor ("saved.hop").getFullPathName()
                : fileFor (project ? "project.hop" : "wheels.otw").getFullPathName();
        if (kind == 2)
            return fileFor (project ? "corrupt.hop" : "corrupt.otw").getFullPathName();
        return {};
    }

    /** The window's close button, answered as the application does: the editor lets go of the
        organ and the message loops end. The sequence ends with the loops. A dialog open then
        ends with its loop, unanswered: one that held its loop until answered would hold the
        message thread, which the freeze watch reports. */
    void requestClose()
    {
        editor->letGoOfOrgan();
        closeRequested = true;
        setQuitRequest (*juce::MessageManager::getInstance(), true);
    }

    /** The release of a click on OPEN, SAVE or TONEWHEEL (0, 1, 2) whose press came before the
        open box: the framework refuses presses under a box, not releases, so it reaches the
        button. */
    void slippedClick (int which)
    {
        juce::Button* buttons[] = { &Access::openButton (*editor), &Access::saveButton (*editor),
                                    &Access::tonewheelButton (*editor) };
        if (juce::isPositiveAndBelow (which, 3))
            buttons[which]->triggerClick();
    }

    void fireTimer (int timer)
    {
        if (! juce::isPositiveAndBelow (timer, 6) || ! Access::isTimerRunning (*editor, timer))
            return;
        firedAt[(size_t) timer] = now();
        // Posted: a time-out may open a box, whose loop must not run inside this step.
        juce::Component::SafePointer<MainContentComponent> editorAlive (editor.get());
        juce::MessageManager::callAsync (
            [editorAlive, timer]
            {
                if (auto* e = editorAlive.getComponent(); e != nullptr && Access::isTimerRunning (*e, timer))
                    Access::fireTimer (*e, timer);
            });
    }

    /** The player's Cancel of the upload, or the close of its box: the reconnection that
        follows has no time-out, so a silent organ leaves it under way for good. */
    void playerCancelsUpload()
    {
        cancelAllowed = true;
        reconnectingWithoutTimeOut = true;
    }

    void windowSystem (const std::string& act)
    {
        auto* box = openBox();
        if (box == nullptr)
            return;
        answeredByPlayer (*box);
        const bool progress = isProgressBox (*box);
        if (act == "wm-close")
        {
            if (progress)
            {
                playerCancelsUpload();
                const std::lock_guard<std::mutex> guard (lock);
                mustCancel = transferOpen.load();
            }
            if (auto* peer = box->getPeer())
                peer->handleUserClosingWindow();   // what the window manager's close request reaches
        }
        else if (act == "minimise")
        {
            if (auto* peer = box->getPeer())
                peer->setMinimised (true);
        }
        else
        {
            box->setVisible (false);   // unmapped, as on a switch of the virtual desktop
        }
    }

    void setIdentity (int refusal)
    {
        emulator::Identity id;
        if (refusal == 1)
            id.protocol = 4;
        else if (refusal == 2)
            id.protocol = 6;
        else if (refusal == 3)
            id.model = 40;
        identity = id;
        organ->setIdentity (id);
    }

    void organEvent (const Event& e)
    {
        const auto delay = std::find (delayEvents.begin(), delayEvents.end(), e.name);
        if (delay != delayEvents.end())
        {
            const auto answer = (emulator::Answer) (delay - delayEvents.begin());
            faults.setDelay (answer, scaled (e.arg));
            // The emulator takes every identity request after its first download for a ping: an
            // organ that answers late does so in every search, the watchdog's pings with them.
            if (answer == emulator::Answer::identity)
                faults.setDelay (emulator::Answer::ping, scaled (e.arg));
        }
        else if (e.name == "silent")
            faults.pingAnswers = faults.identityAnswers = e.arg != 0 ? 0 : -1;
        else if (e.name == "nak")
            faults.nak = { -1, e.arg, -1 };
        else if (e.name == "organ-cancel")
            faults.cancel = { (emulator::CancelFault::When) e.arg, 0, 0x06 };

        if (e.name == "refuse")
            setIdentity (e.arg);
        else if (e.name == "unplug")
            organ->unplug();
        else if (e.name == "plug")
            organ->plugIn();
        else if (e.name == "send-reply")
            organ->sendRaw ({ 0xF0, 0x7D, 0x1E, 0x07, identity.protocol, identity.model, identity.revision,
                              identity.release, identity.build1, identity.build2, 0xF7 });
        else if (e.name == "send-complete")
            organ->sendRaw ({ 0xF0, 0x7D, 0x1E, 0x05, 0xF7 });
        else if (e.name == "send-ack")
            organ->sendRaw ({ 0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7 });
        else if (e.name == "send-nak")
            organ->sendRaw ({ 0xF0, 0x7E, 0x00, 0x7E, 0x00, 0xF7 });
        else if (e.name == "send-cancel")
            organ->sendRaw ({ 0xF0, 0x7E, 0x00, 0x7D, 0x06, 0xF7 });
        else
            organ->setFaults (faults);
    }

    void apply (const Event& e)
    {
        stepDue = now();
        if (e.name == "wait")
            stepDue += e.arg * settings.timeScale;
        else if (e.name.rfind (awaitPrefix, 0) == 0)
        {
            // A file dialog's stand-in takes a process's start to show: the limit is not the
            // link's time alone.
            awaiting = e.name.substr (awaitPrefix.size());
            awaitUntil = now() + 5000 * settings.timeScale + test::scaled (50);
        }
        else if (e.name == "connect")
            clickConnect();
        else if (e.name == "store")
            click (Access::storeButton (*editor));
        else if (e.name == "reset")
            click (Access::resetButton (*editor));
        else if (e.name == "open")
            click (Access::openButton (*editor));
        else if (e.name == "save")
            click (Access::saveButton (*editor));
        else if (e.name == "tonewheel")
        {
            if (! click (Access::tonewheelButton (*editor)))
                return;
            pendingMenuSlot = e.arg;
            menuDeadline = now() + test::scaled (300);
        }
        else if (e.name == "press")
        {
            if (auto* box = openBox())
                pressButton (*box, e.arg);
        }
        else if (e.name == "wm-close" || e.name == "minimise" || e.name == "hide")
            windowSystem (e.name);
        else if (e.name == "dialog")
            answerDialog (e.arg);
        else if (e.name == "fire")
            fireTimer (e.arg);
        else if (e.name.rfind ("try-", 0) == 0)
            startTrial (e.name);
        else if (e.name == "hold-send")
            holdArmed = true;
        else if (e.name == "slipped")
            slippedClick (e.arg);
        else if (e.name == "quit")
            requestClose();
        else if (e.name == "stall")
            juce::MessageManager::callAsync ([ms = scaled (e.arg)]
                                             { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); });
        else
            organEvent (e);
    }

    //==========================================================================
    /** A loop that never returns (a box that cannot be closed) holds the message thread for
        good: the sequence ends the process, through the settings' hook when there is one. */
    /** Where each thread of this process stands, printed through the debugger when it is
        installed: what a stuck message thread waits for. */
    static void printStacks()
    {
        // From the root folder: the file dialogs move the working folder into one since deleted.
        const auto command = "cd / && command -v gdb >/dev/null && timeout 60 gdb -batch -p "
            + std::to_string (getpid()) + " -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(Thread|#)'";
        std::cout << "stacks of the threads:" << std::endl;
        if (std::system (command.c_str()) != 0)
            std::cout << "  (no debugger)" << std::endl;
    }

    void watchForFreeze (std::atomic<bool>& finished)
    {
        std::unique_lock<std::mutex> guard (alarmLock);
        while (! finished)
        {
            alarmWake.wait_for (guard, std::chrono::milliseconds (200));
            if (finished || now() - lastTick.load() < test::scaled (8000))
                continue;
            Events appliedSoFar;
            {
                const std::lock_guard<std::mutex> records (lock);
                appliedSoFar = applied;
            }
            printStacks();
            if (settings.onFreeze)
                settings.onFreeze (appliedSoFar);
            std::cout << "FINDING editor-answers: the message thread has not come back for 8 s\nREPLAY "
                      << format (appliedSoFar) << std::endl;
            std::_Exit (1);
        }
    }

    const Settings settings;
    std::mt19937_64 random;
    const bool scripted;
    const Events events;
    size_t position = 0;

    test::TemporaryFolder folder;
    Dialogs dialogs;
    emulator::Faults faults;
    emulator::Identity identity;
    std::unique_ptr<emulator::OrganEmulator> organ;
    /** Notes when the slot menu's window is made. The explorer's editor has no window of its
        own, so its process is not always the foreground one, which a real click makes it: the
        framework then dismisses the menu within milliseconds, before a step could see it open. */
    struct MenuWatch : juce::LookAndFeel_V3
    {
        void preparePopupMenuWindow (juce::Component& window) override
        {
            juce::LookAndFeel_V3::preparePopupMenuWindow (window);
            shownAt = now();
        }

        double shownAt = -1;
    } menuWatch;
    std::unique_ptr<MainContentComponent> editor;
    std::atomic<MainContentComponent*> watchedEditor { nullptr };   // for the sending threads

    // Message thread.
    std::vector<Box> boxes;
    int boxesOpened = 0;
    bool tearingDown = false, settling = false, done = false, wasConnected = false, reconnectingWithoutTimeOut = false;
    std::string lastPanel;
    std::optional<std::pair<double, int>> disagreeingSince;   // since when, over how many ticks
    double stepDue = 0, settleDeadline = 0, menuDeadline = 0;
    int pendingMenuSlot = -1, quietTicks = 0;
    std::vector<MotifStep> motif;   // the events still to come of the motif under way
    bool motifAwaited = false;      // its next event's need has been awaited
    bool motifLedIn = false;        // and CONNECT clicked for it
    std::string awaiting;           // the need that holds the next event back
    double awaitUntil = 0;
    double clickStartedAt = 0;
    std::atomic<double> lastConnectClick { 0 };                // also read by the sending threads
    int searchSteps = 3;                                       // of the last search: one for each pair and two more
    double searchCancelledAt = 0;                              // the search box's end by the player's Cancel
    juce::Component::SafePointer<juce::Button> searchCancel;   // pressed, its click not yet handled
    bool cancelHeard = false;                                  // and the search box still to go
    std::optional<double> reconnectingSince;                   // the reconnection after a transfer, with its time-out
    std::optional<std::pair<double, int>> restSince;           // at rest since when, over how many steps
    std::optional<Trial> trial;
    int trialGeneration = 0;
    std::array<double, 6> firedAt {};   // when the explorer fired each link timer
    bool connectOn = false;
    bool playerClicking = false;

    // Shared with the sending threads, under `lock` (the flags are also read alone).
    std::mutex lock;
    Events applied;
    Finding finding;
    std::vector<Stamped> timeline;
    std::vector<Stamped> delivered;                           // what the editor's inputs handed it
    std::vector<std::pair<double, std::string>> happenings;   // the message thread's, by `note`
    std::atomic<bool> closeRequested { false }, transferOpen { false }, headerSent { false }, cancelAllowed { false },
        mustCancel { false };   // the window system closed the progress box during its transfer

    std::atomic<double> lastTick { 0 };
    std::atomic<double> lastFirstDumpRequest { 0 };
    std::vector<Stamped> organReceived;   // under `lock`

    // The hold of the "hold-send" event (a sending thread waits on the message thread).
    std::atomic<bool> holdArmed { false }, holding { false };
    std::atomic<double> heldSince { 0 };
    std::mutex holdLock;
    std::condition_variable holdWake;
    bool holdReleased = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::vector<Dialogs::Open> dialogsSeen;
    double dialogsSeenAt = 0;
    juce::Component::SafePointer<CustomAlertWindow> settlePressed;
    double settlePressedAt = 0;
    std::mutex alarmLock;
    std::condition_variable alarmWake;
};

Outcome runSequence (const Settings& settings, std::optional<uint64_t> seed, Events events)
{
    timing::setScale (settings.timeScale);
    Sequence sequence (settings, seed, std::move (events));
    return sequence.run();
}
}   // namespace

//==============================================================================
// The dialog stand-in first on the path, for every file dialog of the editor.
void prepareProcess()
{
    const auto path =
        juce::String (ORVANE_EXPLORER_FOLDER) + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", path.toRawUTF8(), 1);
}

std::string format (const Events& events)
{
    std::string text;
    for (const auto& e : events)
    {
        if (! text.empty())
            text += ' ';
        text += e.name;
        if (e.arg != 0)
            text += ':' + std::to_string (e.arg);
    }
    return text;
}

std::optional<Events> parse (const std::string& text)
{
    Events events;
    std::istringstream words (text);
    for (std::string word; words >> word;)
    {
        Event e;
        const auto colon = word.find (':');
        e.name = word.substr (0, colon);
        if (colon != std::string::npos)
        {
            try
            {
                e.arg = std::stoi (word.substr (colon + 1));
            }
            catch (const std::exception&)
            {
                return std::nullopt;
            }
        }
        if (! isKnown (e.name))
            return std::nullopt;
        events.push_back (e);
    }
    return events;
}

Outcome explore (uint64_t seed, const Settings& settings) { return runSequence (settings, seed, {}); }

Outcome replay (const Events& events, const Settings& settings) { return runSequence (settings, std::nullopt, events); }

Events shrink (const Events& events, const std::function<bool (const Events&)>& fails)
{
    // Delta debugging: drop chunks, halving their size, until no single event can go.
    Events current = events;
    for (size_t chunk = std::max<size_t> (current.size() / 2, 1); chunk >= 1;)
    {
        bool dropped = false;
        for (size_t start = 0; start < current.size();)
        {
            Events candidate (current.begin(), current.begin() + (long) start);
            candidate.insert (candidate.end(), current.begin() + (long) std::min (start + chunk, current.size()),
                              current.end());
            if (fails (candidate))
            {
                current = candidate;
                dropped = true;
            }
            else
            {
                start += chunk;
            }
        }
        if (chunk == 1 && ! dropped)
            break;
        if (! dropped || chunk > 1)
            chunk = std::max<size_t> (chunk / 2, 1);
    }
    return current;
}
}   // namespace orvane::explorer
