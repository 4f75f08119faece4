// The editor's message boxes inside the real message loop: one box at a time, synchronous
// requests and their results, asynchronous boxes and the diagnostic line of their callback.
#include "editor/MainContentComponent.h"
#include "support/TestHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #include <sanitizer/common_interface_defs.h>
 #define ORVANE_SANITIZED 1
#endif

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using orvane::test::runMessageLoopFor;
using orvane::test::runMessageLoopUntil;

namespace
{
// Title passed with every request below and expected as the box's component name in the look test.
const juce::String title ("Orvane Editor");
// The exact line the editor's callback writes to standard error when a box ends with result 0.
// Tests compare the whole captured text with it or with repeats of it, so any extra line fails
// them.
const std::string line0 = "messageBoxCallback: exit with result = 0\n";

/** Sends everything written to the standard error stream (file descriptor 2) to a file of
    its own while it exists. A sanitizer's report still reaches the real stream. */
class StderrCapture
{
public:
    // savedStderr holds a duplicate of the real descriptor 2 so the destructor can put it back.
    // The std::tmpfile file is anonymous and is removed once it is closed.
    StderrCapture() : file (std::tmpfile()), savedStderr (dup (2))
    {
        // Both the C++ and the C buffers are flushed before the switch, so text written earlier
        // lands on the real stream and not in the capture.
        std::cerr.flush();
        std::fflush (stderr);
#ifdef ORVANE_SANITIZED
        // Points sanitizer reports at the saved duplicate, which still refers to the real stream
        // after descriptor 2 is redirected.
        __sanitizer_set_report_fd (reinterpret_cast<void*> ((intptr_t) savedStderr));
#endif
        // From here descriptor 2 and the temporary file share one open file description and so one
        // offset; writes through descriptor 2 advance it.
        dup2 (fileno (file), 2);
    }

    ~StderrCapture()
    {
        // Flushed again before restoring, so buffered output written during the test still ends up
        // in the capture rather than on the console.
        std::cerr.flush();
        std::fflush (stderr);
        dup2 (savedStderr, 2);
#ifdef ORVANE_SANITIZED
        // Reports go back to descriptor 2 only once it refers to the real stream again.
        __sanitizer_set_report_fd (reinterpret_cast<void*> ((intptr_t) 2));
#endif
        // savedStderr can be closed only after dup2 has copied it back; closing the temporary file
        // deletes it.
        close (savedStderr);
        std::fclose (file);
    }

    /** The bytes written so far, read without moving the shared file offset. */
    std::string text() const
    {
        struct stat info
        {
        };
        // The size comes from fstat on the descriptor, so text() sees every byte already written
        // through descriptor 2.
        fstat (fileno (file), &info);
        std::string bytes ((size_t) info.st_size, '\0');
        // pread reads from offset 0 without moving the shared offset, so later writes to standard
        // error still append at the end instead of overwriting from the start. A failed or empty
        // read yields an empty string.
        const auto got = pread (fileno (file), bytes.data(), bytes.size(), 0);
        bytes.resize (got > 0 ? (size_t) got : 0);
        return bytes;
    }

private:
    std::FILE* file;
    int savedStderr;
};

CustomAlertWindow* frontBox()
{
    // Index 0 is the most recently shown modal component; the result is null when nothing is modal
    // or when the top one is not a CustomAlertWindow.
    return dynamic_cast<CustomAlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

int numberOfBoxes()
{
    // Counts message boxes among the desktop's top-level components whether or not they are modal
    // or visible, so a box that left its modal state but was never deleted still counts.
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<CustomAlertWindow*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

/** The box's buttons from left to right. */
std::vector<juce::TextButton*> buttonsOf (CustomAlertWindow& box)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    // Sorted by x position because the order of the children need not match the order on screen;
    // clickFirst and clickSecond rely on this sort.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return buttons;
}

// What deliver() can send to a box: two keys, the window system's close request, or a click on the
// left or right button.
enum class Input
{
    escape,
    returnKey,
    closeRequest,
    clickFirst,
    clickSecond
};

/** Delivers a key or a close request as the window system does, or clicks a button. */
void deliver (CustomAlertWindow* box, Input input)
{
    // A fatal assertion inside a void helper returns from the helper only; the calling test
    // carries on with the failure recorded.
    ASSERT_NE (box, nullptr);
    // Keys and close requests go through the peer, the box's native window, so they take the same
    // path as real input instead of calling the box directly.
    auto* peer = box->getPeer();
    ASSERT_NE (peer, nullptr);
    switch (input)
    {
        case Input::escape: peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); break;
        case Input::returnKey: peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)); break;
        case Input::closeRequest: peer->handleUserClosingWindow(); break;
        // at() throws std::out_of_range when the box has fewer buttons than the input needs.
        case Input::clickFirst: buttonsOf (*box).at (0)->triggerClick(); break;
        case Input::clickSecond: buttonsOf (*box).at (1)->triggerClick(); break;
    }
}

// Each test gets a fresh editor. The failsafe timer started in SetUp cancels every modal component
// after 10 seconds, so a synchronous request that nobody answers still returns.
class MessageBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<MainContentComponent>();
        failsafe.startTimer (10000);
    }

    void TearDown() override
    {
        // Expiring the token first stops any action still queued by after() from reaching the
        // editor that is about to be destroyed.
        alive.reset();
        editor.reset();
        runMessageLoopFor (50);   // callbacks of boxes closed by the destruction run here
        // Once the editor and its pending callbacks are gone, no box may remain.
        EXPECT_EQ (numberOfBoxes(), 0);
    }

    /** Runs an action on the message thread after a delay, unless the test has ended. */
    void after (int milliseconds, std::function<void()> action)
    {
        // The weak_ptr is checked only when the timer fires, so an action is dropped if TearDown
        // has reset alive by then. The action keeps whatever captures the caller chose, often
        // references to the test's locals.
        juce::Timer::callAfterDelay (milliseconds,
                                     [token = std::weak_ptr<int> (alive), action]
                                     {
                                         if (! token.expired())
                                             action();
                                     });
    }

    // A null callback makes the request synchronous. The call runs a modal loop and returns the
    // chosen button's result, or 0 when the box ends in any other way, as the tests below check.
    int showSync (const juce::String& first, int firstResult, const juce::String& second, int secondResult)
    {
        return editor->showMessageBox (title, "Overwrite the user slot?", first, firstResult, second, secondResult,
                                       nullptr);
    }

    int showAsync (const juce::String& message, const juce::String& button, int result)
    {
        // With messageBoxCallback the request returns 0 at once, and the outcome appears later as
        // a line on standard error. An empty button text gives a box without buttons.
        return editor->showMessageBox (title, message, button, result, {}, 0,
                                       &MainContentComponent::messageBoxCallback);
    }

    /** Ends every box that a failing test leaves open, so that no modal loop holds the run. */
    struct Failsafe : juce::Timer
    {
        void timerCallback() override
        {
            // Stopped first so that it fires only once per test.
            stopTimer();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
    };

    std::unique_ptr<MainContentComponent> editor;
    std::shared_ptr<int> alive = std::make_shared<int> (0);
    Failsafe failsafe;
};
}   // namespace

TEST_F (MessageBoxes, RequestReplacesTheOpenAsynchronousBox)
{
    // Capture starts before the first request so that the replaced box's callback line is caught.
    StderrCapture err;
    EXPECT_EQ (showAsync ("Searching for the organ...", "Cancel", 1), 0);
    // A SafePointer becomes null when its component is deleted; that is how the check below sees
    // that the second request destroyed the first box.
    const juce::Component::SafePointer<CustomAlertWindow> first (frontBox());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getNumButtons(), 1);

    EXPECT_EQ (showAsync ("Sending the project...", {}, 0), 0);
    EXPECT_EQ (first, nullptr);
    auto* second = frontBox();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getNumButtons(), 0);

    // The replaced box's callback reports 0 later, and the new box stays open.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! err.text().empty(); }, 5000));
    // Running the loop on after the first line shows that no second line follows and that the old
    // callback did not close the new box.
    runMessageLoopFor (100);
    EXPECT_EQ (err.text(), line0);
    EXPECT_EQ (frontBox(), second);
    EXPECT_EQ (numberOfBoxes(), 1);

    // closeMessageBox removes the box at once; its callback line arrives later through the message
    // loop.
    editor->closeMessageBox();
    EXPECT_EQ (numberOfBoxes(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return err.text().size() > line0.size(); }, 5000));
    EXPECT_EQ (err.text(), line0 + line0);

    editor->closeMessageBox();   // none open: nothing happens
    // Nothing further may be written.
    runMessageLoopFor (50);
    EXPECT_EQ (err.text(), line0 + line0);
}

TEST_F (MessageBoxes, SynchronousBoxThatGoesDuringItsLoopYieldsZero)
{
    enum class Ending
    {
        closedByCode,
        replacedByAsynchronous,
        replacedBySynchronous
    };
    struct Case
    {
        const char* name;
        Ending ending;
        std::vector<std::string> order;
        int boxesLeft;
    };
    // Each case's action runs after 50 ms inside the modal loop of the request at the end of the
    // loop body, so order records what happens while that request still waits. The outer request
    // returns 0 in every case, and only after the action's own call has returned.
    const Case cases[] = {
        { "closed by code", Ending::closedByCode, { "closed", "request returned 0" }, 0 },
        // The newer box is often allocated where the old one was: it must survive.
        { "replaced by an asynchronous request",
          Ending::replacedByAsynchronous,
          { "replacement returned 0", "request returned 0" },
          1 },
        { "replaced by a synchronous request",
          Ending::replacedBySynchronous,
          { "replacement returned 5", "request returned 0" },
          0 },
    };

    for (const auto& c : cases)
    {
        std::vector<std::string> order;
        // The action captures order and c by reference. It fires during this iteration because
        // showSync below blocks until the box ends, and it is the action that ends the box.
        after (50,
               [&]
               {
                   switch (c.ending)
                   {
                       case Ending::closedByCode:
                           editor->closeMessageBox();
                           order.push_back ("closed");
                           break;
                       case Ending::replacedByAsynchronous:
                           // An asynchronous replacement returns 0 immediately and stays open
                           // after the outer request returns, which leaves one box.
                           order.push_back ("replacement returned "
                                            + std::to_string (showAsync ("Sending the project...", {}, 0)));
                           break;
                       case Ending::replacedBySynchronous:
                           // The nested synchronous box is answered 100 ms later by a click on its
                           // only button, which yields 5; then the outer request returns 0 and no
                           // box is left.
                           after (100, [] { deliver (frontBox(), Input::clickFirst); });
                           order.push_back ("replacement returned " + std::to_string (showSync ("OK", 5, {}, 0)));
                           break;
                   }
               });

        order.push_back ("request returned " + std::to_string (showSync ("Yes", 1, "No", 0)));
        EXPECT_EQ (order, c.order) << c.name;
        EXPECT_EQ (numberOfBoxes(), c.boxesLeft) << c.name;
        if (c.boxesLeft > 0)
        {
            EXPECT_NE (frontBox(), nullptr) << c.name;
        }

        // Closes whatever the case left open and lets its callback run before the next case
        // starts.
        editor->closeMessageBox();
        runMessageLoopFor (50);
    }
}

TEST_F (MessageBoxes, ButtonsKeysAndCloseRequests)
{
    struct Case
    {
        const char* name;
        const char* first;
        int firstResult;
        const char* second;
        int secondResult;
        std::vector<const char*> buttonTexts;
        std::vector<Input> ignored;   // delivered first; the box must stay open
        Input ending;                 // then this one ends it
        int result;
    };
    // In the first case an empty first text leaves a single button labelled with the second text,
    // and Return yields its result 7. Escape never ends a box here, and Return does not end a
    // two-button box. The close request yields 0 with one button and with two.
    const Case cases[] = {
        { "only the second text", "", 1, "OK", 7, { "OK" }, { Input::escape }, Input::returnKey, 7 },
        { "one button closed by the window system",
          "OK",
          1,
          "",
          0,
          { "OK" },
          { Input::escape },
          Input::closeRequest,
          0 },
        { "two buttons",
          "Yes",
          3,
          "No",
          4,
          { "Yes", "No" },
          { Input::escape, Input::returnKey },
          Input::clickSecond,
          4 },
        { "two buttons closed by the window system", "Yes", 3, "No", 4, { "Yes", "No" }, {}, Input::closeRequest, 0 },
    };

    for (const auto& c : cases)
    {
        std::vector<juce::String> buttonTexts;
        bool openAfterIgnoredInputs = false;
        // At 50 ms the box is open: its button texts are read and the inputs that must be ignored
        // are sent.
        after (50,
               [&]
               {
                   auto* box = frontBox();
                   if (box == nullptr)
                       return;
                   for (auto* button : buttonsOf (*box))
                       buttonTexts.push_back (button->getButtonText());
                   for (auto input : c.ignored)
                       deliver (box, input);
               });
        // At 250 ms the box must still be there; the ending input sent now is what lets showSync
        // below return.
        after (250,
               [&]
               {
                   auto* box = frontBox();
                   openAfterIgnoredInputs = box != nullptr;
                   if (box != nullptr)
                       deliver (box, c.ending);
               });

        // Blocks in the modal loop until the 250 ms action ends the box.
        EXPECT_EQ (showSync (c.first, c.firstResult, c.second, c.secondResult), c.result) << c.name;
        EXPECT_TRUE (openAfterIgnoredInputs) << c.name;
        EXPECT_EQ (buttonTexts, std::vector<juce::String> (c.buttonTexts.begin(), c.buttonTexts.end())) << c.name;
        EXPECT_EQ (numberOfBoxes(), 0) << c.name;
    }
}

TEST_F (MessageBoxes, BoxWithoutButtonsIgnoresEveryKeyAndCloseRequest)
{
    StderrCapture err;
    EXPECT_EQ (showAsync ("Sending the project...", {}, 0), 0);
    auto* box = frontBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumButtons(), 0);

    // Without buttons, Escape, Return and the close request all leave the box open, and no
    // callback line is written.
    for (auto input : { Input::escape, Input::returnKey, Input::closeRequest })
        deliver (box, input);
    runMessageLoopFor (200);
    EXPECT_EQ (frontBox(), box);
    EXPECT_EQ (err.text(), "");

    // Only code can end such a box; its callback then reports 0.
    editor->closeMessageBox();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! err.text().empty(); }, 5000));
    EXPECT_EQ (err.text(), line0);
}

TEST_F (MessageBoxes, AsynchronousBoxReportsHowItEnded)
{
    // The framework deletes these boxes itself after the callback; the editor must notice.
    struct Case
    {
        const char* name;
        int result;
        Input input;
        std::string line;
    };
    // A click returns the button's result -3, and Return also gives the single button's result 12.
    // The window system's close request reports 0 instead of -3.
    const Case cases[] = {
        { "button", -3, Input::clickFirst, "messageBoxCallback: exit with result = -3\n" },
        { "window system", -3, Input::closeRequest, line0 },
        { "return key", 12, Input::returnKey, "messageBoxCallback: exit with result = 12\n" },
    };

    for (const auto& c : cases)
    {
        StderrCapture err;
        showAsync ("Uploading...", "Cancel", c.result);
        ASSERT_NE (frontBox(), nullptr) << c.name;
        deliver (frontBox(), c.input);

        // Waits both for the framework to delete the box and for the callback line.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return numberOfBoxes() == 0 && ! err.text().empty(); }, 5000))
            << c.name;
        EXPECT_EQ (err.text(), c.line) << c.name;

        editor->closeMessageBox();   // the box is gone already: nothing to close
        runMessageLoopFor (50);
        // The text is unchanged, so closing ran no second callback.
        EXPECT_EQ (err.text(), c.line) << c.name;
    }
}

TEST_F (MessageBoxes, AsynchronousBoxThatStopsShowingStaysOpenUntilItsCloseRequest)
{
    // The framework's modal manager ends a modal component with 0 as soon as it stops showing
    // (minimised, or on another desktop): the upload's progress box would then count as
    // cancelled. It must stay open and modal; only its close request ends it.
    StderrCapture err;
    showAsync ("Transmitting...", "Cancel", 2);
    const juce::Component::SafePointer<CustomAlertWindow> box (frontBox());
    ASSERT_NE (box, nullptr);

    // Hiding the box would let the modal manager end it. After 200 ms it must still be the modal
    // box and be showing again, and no callback may have run.
    box->setVisible (false);
    runMessageLoopFor (200);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (frontBox(), box.getComponent());
    EXPECT_TRUE (box->isShowing());
    EXPECT_EQ (err.text(), "");

    // The window system's close request ends it with 0.
    deliver (box, Input::closeRequest);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box == nullptr && ! err.text().empty(); }, 5000));
    EXPECT_EQ (err.text(), line0);
}

TEST_F (MessageBoxes, SynchronousBoxThatStopsShowingStaysOpenUntilAnswered)
{
    // Ended with 0, a report would vanish unread and a question count as No.
    juce::Component::SafePointer<CustomAlertWindow> hidden;
    bool sameBoxShownAgain = false;
    after (50,
           [&]
           {
               // Runs inside the modal loop of showSync below. If the box is deleted, hidden turns
               // null, so the later check fails instead of using a dead box.
               hidden = frontBox();
               if (hidden != nullptr)
                   hidden->setVisible (false);
           });
    after (250,
           [&]
           {
               // True only if the same box is still the front modal one and is showing again after
               // being hidden.
               sameBoxShownAgain = hidden != nullptr && frontBox() == hidden.getComponent() && hidden->isShowing();
               if (auto* box = frontBox())
                   deliver (box, Input::clickFirst);
           });

    // The click on the first button yields its result 3, not the 0 of a box that was ended.
    EXPECT_EQ (showSync ("Yes", 3, "No", 4), 3);
    EXPECT_TRUE (sameBoxShownAgain);
    EXPECT_EQ (numberOfBoxes(), 0);
}

TEST_F (MessageBoxes, CallbackNeverReachesADestroyedEditor)
{
    // Result 1 would cancel the connection search on the editor that raised the box.
    struct Case
    {
        const char* name;
        bool endedBeforeDestruction;
        std::string line;
    };
    // With the box still open, destroying the editor ends it and the callback reports 0. A box
    // already ended with 1 still reports 1, though the editor it would act on is gone.
    const Case cases[] = {
        { "box still open", false, line0 },
        { "box ended, callback still pending", true, "messageBoxCallback: exit with result = 1\n" },
    };

    for (const auto& c : cases)
    {
        StderrCapture err;
        // The previous case destroyed the editor, so each later case builds a new one.
        if (editor == nullptr)
            editor = std::make_unique<MainContentComponent>();
        showAsync ("Searching for the organ...", "Cancel", 1);
        ASSERT_NE (frontBox(), nullptr) << c.name;
        if (c.endedBeforeDestruction)
            frontBox()->exitModalState (1);

        editor.reset();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! err.text().empty(); }, 5000)) << c.name;
        // Extra loop time lets any further line or box show up before the checks.
        runMessageLoopFor (50);
        EXPECT_EQ (err.text(), c.line) << c.name;
        EXPECT_EQ (numberOfBoxes(), 0) << c.name;
    }
}

TEST_F (MessageBoxes, CancelOfABoxReplacedBeforeItsCallbackLeavesTheNewBoxAlone)
{
    // Cancel on the search box (result 1), then a reply replaces the box before the framework
    // has called back: cancelling the search then would close the newer box.
    StderrCapture err;
    showAsync ("Searching for the organ...", "Cancel", 1);
    ASSERT_NE (frontBox(), nullptr);
    // Ends the search box with result 1; its callback is still pending when the next request
    // replaces the box.
    frontBox()->exitModalState (1);
    showAsync ("Sending the project...", {}, 0);
    auto* newer = frontBox();
    ASSERT_NE (newer, nullptr);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! err.text().empty(); }, 5000));
    runMessageLoopFor (100);
    EXPECT_EQ (err.text(), "messageBoxCallback: exit with result = 1\n");
    // The pending cancel must leave the newer box open.
    EXPECT_EQ (frontBox(), newer);
    EXPECT_EQ (numberOfBoxes(), 1);
}

TEST_F (MessageBoxes, EveryBoxGetsTheMessageBoxLook)
{
    showAsync ("Searching for the organ...", "Cancel", 1);
    auto* box = frontBox();
    ASSERT_NE (box, nullptr);
    // lookAndFeel is a member of the box; fonts are read from it directly and colours through the
    // box and its button.
    auto& look = *box->lookAndFeel;

    EXPECT_EQ (look.font, juce::Font ("Arial", 20.0f, juce::Font::plain));
    EXPECT_EQ (look.getAlertWindowTitleFont(), juce::Font ("Arial", 22.0f, juce::Font::bold));
    const auto buttons = buttonsOf (*box);
    ASSERT_EQ (buttons.size(), 1u);
    auto& button = *buttons.front();
    EXPECT_EQ (button.getHeight(), 28);
    // For a 28 pixel button the look gives a font 16 high.
    EXPECT_EQ (look.getTextButtonFont (button, 28).getHeight(), 16.0f);

    // The background's alpha byte F8 is below FF, which fits the box not being opaque.
    EXPECT_EQ (box->findColour (juce::AlertWindow::backgroundColourId).getARGB(), 0xF8FFFFFFu);
    EXPECT_EQ (box->findColour (juce::AlertWindow::textColourId).getARGB(), 0xFF000000u);
    EXPECT_EQ (box->findColour (juce::AlertWindow::outlineColourId).getARGB(), 0xFF000000u);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), 0xFF000000u);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFFE2E2E2u);
    EXPECT_FALSE (box->isOpaque());
    EXPECT_EQ (box->getName(), title);
}
