// Orders of events that the explorer found breaking the link's course, kept as it shrank
// them: each must run clean now, breaking no invariant at all. The threads' timing differs
// from run to run, so each order is run a few times.
#include "Explorer.h"

#include "support/TestHarness.h"

#include <gtest/gtest.h>

using namespace orvane::explorer;

namespace
{
// One order the explorer found: the invariant it broke, the event string that replays it, and a
// description of the fault that is printed only if the order breaks an invariant again.
struct FoundOrder
{
    // Shown in the failure message as the invariant the order was found breaking; the replay
    // reports which invariant it breaks now, and that may differ.
    const char* invariant;
    // Space-separated events, some taking an argument after a colon (wait:3500, dialog:11), given
    // to parse as written.
    const char* events;
    // Text for the failure message only; the test never compares it with anything.
    const char* fault;
};

// Several invariants appear more than once (timeout-of-current-link, panel-agrees,
// box-closed-by-code, tonewheel-opens-menu), each time with a different order. A new order goes at
// the end; its events must parse, or the ASSERT below stops the orders after it.
const FoundOrder foundOrders[] = {
    { "connected-after-download", "connect send-complete",
      "an operation-complete received before the first dump request moved the download on a step" },
    { "timeout-of-current-link", "silent:1 connect wait wait:100 send-cancel",
      "the organ's CANCEL outside an upload showed the abort box and started the reconnect's time-out" },
    { "no-dialog-under-box", "connect slipped wait:300",
      "OPEN released under the search box opened its dialog over the box, whose window the framework then raised "
      "for the dialog's block without end, until the stack overflowed" },
    { "timeout-of-current-link",
      "connect delay-identity:7000 press:1 reset send-ack connect send-reply slipped hide delay-packet:300",
      "a reply on the old input, delivered while CONNECT was stopping the receive time-out, started it again, and it "
      "ended the new search" },
    { "editor-answers", "connect wm-close connect",
      "CONNECT off during a download left its step pending, and the next search's steps, held by it, never ended" },
    { "panel-agrees", "delay-dump1:7000 connect wait:3500 delay-identity:2000 press:1 connect wait:1500",
      "a late reply's download connected behind \"Device not found!\", which stayed open and switched CONNECT off "
      "once answered" },
    { "cancel-by-player", "connect wait:600 tonewheel:4 wait:3500 dialog:11 wait:7000 press wait:3500 hide",
      "the progress box hidden by the window system ended with 0, which cancelled the upload and deleted the organ's "
      "tonewheel" },
    { "closed-progress-box-cancels",
      "connect await-connected tonewheel:4 await-dialog dialog:11 await-box press await-connected wm-close",
      "the progress box closed by the window system ended with 0, which did not cancel, and the upload ran on behind "
      "it" },
    { "nothing-after-close", "connect wm-close store quit",
      "the window's close request left the output open, and a download step already queued sent its dump request" },
    { "one-transfer-at-a-time",
      "connect await-connected tonewheel:4 await-dialog tonewheel:5 await-two-dialogs dialog:11 await-box press "
      "dialog:1 "
      "wait:3500 press",
      "TONEWHEEL clicked behind the first upload's file dialog opened a second dialog, whose file, chosen during the "
      "first "
      "transfer, sent a second header into it" },
    { "box-closed-by-code",
      "connect delay-store:-1 await-connected store open await-dialog dialog:1 await-transmit-box fire:2 wait:300 "
      "wait:300",
      "the bulk send's end closed whatever box was open: the store's failure, which had replaced the transmit box" },
    { "box-closed-by-code",
      "connect delay-store:-1 await-connected store await-rest connect delay-identity:2000 await-connect-off connect "
      "await-not-found-box fire:2 wait:7000",
      "the late reply's download closed whatever box was open while \"Device not found!\" waited on the stack: the "
      "store's "
      "failure, which had replaced it" },
    { "step-after-answer",
      "wait:300 delay-dump1:300 await-connect-off connect press delay-identity await-download delay-dump1:3500 "
      "stall:700 "
      "connect",
      "an answer to the old download's first request, delivered before the new search's click was handled, passed for "
      "the new download's first answer once that search's reply had set step 1" },
    { "panel-agrees",
      "delay-dump1:7000 connect delay-identity:2000 press:1 send-reply send-nak connect await-connected tonewheel:3 "
      "await-dialog dialog:1 await-box press",
      "a late reply connected behind \"Device not found!\" and closed it, and an upload began before the box's loop "
      "had "
      "returned; it returned during the reconnection after the upload and switched CONNECT off, the indicator still "
      "on" },
    { "tonewheel-opens-menu",
      "connect nak:3 await-connected tonewheel:5 await-dialog dialog:11 await-question press await-ok-box press "
      "try-tonewheel",
      "the upload that the editor cancelled after three NAKs of a packet kept its state of sending packets, and "
      "TONEWHEEL, "
      "refused while a transfer is under way, never opened its menu again" },
    { "watchdog-while-connected",
      "connect await-connected tonewheel:5 await-dialog dialog:11 await-question press organ-cancel:3 await-connected "
      "await-connect-off",
      "the organ's CANCEL answering EOF came while the reconnection after the upload ran; its abort box waited while "
      "that "
      "reconnection connected and started the watchdog, and the reconnection after the box cleared connected with the "
      "watchdog still running" },
    { "tonewheel-opens-menu",
      "connect organ-cancel:2 await-connected tonewheel:5 await-dialog dialog:1 await-question press wait:7000 press "
      "try-tonewheel",
      "the upload whose packet the organ answered with CANCEL kept its state of sending packets, and TONEWHEEL never "
      "opened its menu again" },
    { "timeout-after-cancel", "hold-send connect await-held press",
      "the player's Cancel of the search came while the input thread was accepting the organ's reply: it stopped the "
      "receive time-out before the acceptance started it, which then reported a failure on a panel left idle" },
    { "tonewheel-opens-menu", "connect hide tonewheel try-tonewheel",
      "the explorer's own fault: the hidden search box took the process's focus with it, and the framework dismissed "
      "the slot menu of the background process before a step could see it open; the menu's window is now noted as "
      "it is made" },
};
}   // namespace

// Replays every found order and expects no finding from any run.
TEST (FoundOrders, RunClean)
{
    // Called once before the first replay, not once for each order or run.
    prepareProcess();
    Settings settings;
    // The time scale is 0.01 times the harness's slowness factor: a slowness of 1 gives 0.01 and a
    // slowness of 3 gives 0.03.
    settings.timeScale = 0.01 * orvane::test::slowness;
    for (const auto& order : foundOrders)
    {
        // parse returns an optional that is empty when the string cannot be read.
        const auto events = parse (order.events);
        // An ASSERT, so a string that cannot be parsed ends the whole test; the string is streamed
        // into the message so the bad entry is named.
        ASSERT_TRUE (events.has_value()) << order.events;
        // Every run of every order is reported on its own, so one order can fail in some runs and
        // pass in others.
        for (int run = 0; run < 3; ++run)
        {
            // Each run gets the same parsed events and the same settings; outcome.finding is
            // tested as a bool and carries the invariant and a detail text.
            const auto outcome = replay (*events, settings);
            // EXPECT rather than ASSERT, so a finding is reported and the remaining runs and
            // orders still go on. The message gives, in order, the invariant broken now, the one
            // the order was found breaking with its fault, the finding's detail, and the event
            // string for a replay by hand.
            EXPECT_FALSE (outcome.finding)
                << outcome.finding.invariant << " (the order was found breaking " << order.invariant << ": "
                << order.fault << ")\n  " << outcome.finding.detail << "\n  replay: " << order.events;
        }
    }
}
