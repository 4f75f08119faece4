// Values the panel cannot show and names that are no plain files, through the organ emulator
// and the real panel: the editor stays idle, shows only values its sliders can hold, keeps
// what the organ or the file said, and still takes edits.
#include "EditorRig.h"
#include "support/FreezeAlarm.h"
#include "support/MidiBytes.h"
#include "support/NonRegularFiles.h"

#include "organ/FloatBits.h"
#include "organ/OrganProtocol.h"
#include "organ/ProjectFile.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <thread>
#include <sys/resource.h>

using namespace orvane;
using namespace orvane::test;

namespace
{
// NaN and the infinities fit no slider range; NaN also compares unequal to itself, which is why
// editorHolds compares bit patterns rather than values.
const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

using Values = std::vector<std::pair<int, float>>;

// Sums user and system CPU time of the whole process in milliseconds; getrusage with RUSAGE_SELF
// counts every thread, the emulator's included, and the total only grows, so only differences
// between two calls mean anything.
double processCpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // Seconds and microseconds become milliseconds, so 1 s and 500000 µs give 1500.0.
    const auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

/** The message loop runs for about two seconds with nothing happening; the whole process (the
    emulator's threads included) must use less than a quarter of one core meanwhile. A loop
    that reposts itself uses all of one. */
::testing::AssertionResult staysIdle()
{
    // Both clocks are sampled before the loop, so the share is CPU time over elapsed time as now()
    // measures it; for example 300 ms of CPU over 2000 ms passes at 0.15, while 600 ms gives 0.3
    // and fails.
    const double cpuBefore = processCpuMs(), wallBefore = now();
    runMessageLoopFor (2000);
    const double share = (processCpuMs() - cpuBefore) / (now() - wallBefore);
    if (share < 0.25)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the idle editor used " << juce::String (share * 100.0, 1)
                                         << " % of a core";
}

/** The values (NaN included, bit for bit) as the editor holds them. */
::testing::AssertionResult editorHolds (MainContentComponent& editor, const Values& values)
{
    // Compares floatBits rather than floats, so a stored NaN matches an expected NaN with the same
    // bits and -0 is told apart from +0; an empty list always succeeds.
    for (const auto& [index, value] : values)
        if (floatBits (Access::projectImage (editor).getValue (index)) != floatBits (value))
            return ::testing::AssertionFailure() << "parameter " << index << " is "
                                                 << Access::projectImage (editor).getValue (index) << ", not " << value;
    return ::testing::AssertionSuccess();
}

/** A user edit of "Pedals Level" reaches the organ. */
::testing::AssertionResult editReachesTheOrgan (Rig& rig)
{
    // Picks whichever slider extreme differs from the current value, so the edit is a real change:
    // the maximum, unless the slider already sits there, then the minimum; sendNotificationSync
    // runs the slider's listeners before setValue returns.
    auto& pedals = Access::slider (*rig.editor, 4);
    const double target = pedals.getValue() == pedals.getMaximum() ? pedals.getMinimum() : pedals.getMaximum();
    pedals.setValue (target, juce::sendNotificationSync);
    // The exact float comparison works because the target is one of the slider's own bounds; the
    // wait gives up after 2000 ms.
    if (rig.organ->waitUntil ([&] { return rig.organ->getParameter (4) == (float) target; }, 2000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the organ has " << rig.organ->getParameter (4) << ", not " << target;
}

// Only the listed indexes are set, so every other parameter keeps ProjectImage's starting value; a
// failed write is reported through EXPECT_TRUE, but the file is still returned so the test carries
// on.
juce::File writeProject (const juce::File& file, const Values& values)
{
    ProjectImage image;
    for (const auto& [index, value] : values)
        image.setValue (index, value);
    EXPECT_TRUE (writeProjectFile (image, file));
    return file;
}

/** The parameter messages the organ received since its records were cleared, pings left out. */
std::vector<emulator::Bytes> receivedBesidesPings (const emulator::OrganEmulator& organ)
{
    // Identity requests are left out because the editor's pings can arrive at any moment during a
    // check.
    std::vector<emulator::Bytes> received;
    for (const auto& m : organ.getReceived())
        if (! isIdentityRequest (m))
            received.push_back (m.bytes);
    return received;
}
}   // namespace

//==============================================================================
TEST (HostileInput, ConnectedEditorThatNothingHappensToIsIdle)
{
    // A baseline: if a connected editor with no input already fails staysIdle, the failures in the
    // other cases are not caused by the hostile values.
    Rig rig;
    ASSERT_TRUE (rig.startConnected());
    EXPECT_TRUE (staysIdle());
}

TEST (HostileInput, ValuesThePanelCannotShowLeaveItIdleAndWorking)
{
    // Mixes a negative level, both infinities and a NaN across indexes 0, 2, 5, 31 and 34; the two
    // cases that open a project write these into the file.
    const Values badLevelAndChorus {
        { 0, -1.0f }, { 2, -infinity }, { 5, nanValue }, { 31, infinity }, { 34, infinity }
    };
    // none means the downloaded values come from the organ itself through options.parameters; the
    // other two write them into a project file that is opened before or after connecting.
    enum class Project
    {
        none,
        openedOffline,
        openedOnline
    };
    struct Case
    {
        const char* what;
        Values downloaded;
        Values live;
        Project project;
    };
    const Case cases[] = {
        { "download: level -1", { { 0, -1.0f } }, {}, Project::none },
        { "download: level 0", { { 0, 0.0f } }, {}, Project::none },
        { "download: level -inf", { { 0, -infinity } }, {}, Project::none },
        { "download: chorus pair +inf", { { 31, infinity }, { 34, infinity } }, {}, Project::none },
        { "live: tone control NaN", {}, { { 5, nanValue } }, Project::none },
        { "live: tone control +inf", {}, { { 5, infinity } }, Project::none },
        { "project opened while not connected", badLevelAndChorus, {}, Project::openedOffline },
        { "project opened while connected", badLevelAndChorus, {}, Project::openedOnline },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const FreezeAlarm alarm (c.what, 60);
        Rig rig;
        auto options = organOptions();
        // With a project the organ starts from its defaults, and the bad values reach the editor
        // only through the file.
        if (c.project == Project::none)
            options.parameters = c.downloaded;
        rig.startOrgan (options);
        rig.startEditor();
        rig.boxes->keepOpen().add (transmittingParametersText);

        const auto project = rig.folder.get().getChildFile ("Bad.hop");
        if (c.project != Project::none)
            writeProject (project, c.downloaded);
        // Opening while offline must already leave the editor holding the file's values bit for
        // bit, with every slider in range and the message loop idle.
        if (c.project == Project::openedOffline)
        {
            Access::openProjectFile (*rig.editor, project);
            EXPECT_TRUE (editorHolds (*rig.editor, c.downloaded));
            EXPECT_TRUE (Access::everySliderShowsARangeValue (*rig.editor));
            EXPECT_TRUE (staysIdle());
        }

        // Connecting starts the organ's download, which replaces whatever an offline project put
        // into the editor.
        rig.clickConnect();
        ASSERT_TRUE (rig.waitConnected());

        // Live values are sent only once connected; if c.live is empty, the wait succeeds at once.
        for (const auto& [index, value] : c.live)
            rig.organ->sendParameter (index, value);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return editorHolds (*rig.editor, c.live); }, 2000))
            << editorHolds (*rig.editor, c.live);

        if (c.project == Project::openedOnline)
        {
            // Clearing the records first leaves only the bulk send, plus pings that are filtered
            // out later, in what the organ received.
            rig.organ->clearRecords();
            Access::openProjectFile (*rig.editor, project);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::messageBox (*rig.editor) == nullptr; }, 8000));

            // The bulk send sends what the file held, byte for byte.
            ProjectImage file;
            // The expected bulk send is a begin message, then one message per parameter in index
            // order (float form below firstByteParameter, byte form from there on), then an end
            // message; indexes absent from the file carry ProjectImage's starting values.
            for (const auto& [index, value] : c.downloaded)
                file.setValue (index, value);
            std::vector<emulator::Bytes> expected { bytesOf (protocol::bulkSendBegin()) };
            for (int i = 0; i < numParameters; ++i)
                expected.push_back (bytesOf (i < firstByteParameter
                                                 ? protocol::setFloatParameter (i, file.getValue (i))
                                                 : protocol::setByteParameter (i, file.getValue (i))));
            expected.push_back (bytesOf (protocol::bulkSendEnd()));
            EXPECT_EQ (receivedBesidesPings (*rig.organ), expected);
        }

        // What the organ or the file said is kept; a project opened offline gives way to the
        // organ's download.
        EXPECT_TRUE (editorHolds (*rig.editor, c.project == Project::openedOffline ? Values() : c.downloaded));
        EXPECT_TRUE (editorHolds (*rig.editor, c.live));
        EXPECT_TRUE (Access::everySliderShowsARangeValue (*rig.editor));
        EXPECT_TRUE (staysIdle());
        // After all the bad values, a user edit must still get through to the organ.
        EXPECT_TRUE (editReachesTheOrgan (rig));
        EXPECT_TRUE (rig.organ->getAnomalies().isEmpty()) << rig.organ->getAnomalies().joinIntoString ("\n");
    }
}

//==============================================================================
TEST (HostileInput, NamesThatAreNoPlainFilesAreRefusedAtOnce)
{
    Rig rig;
    ASSERT_TRUE (rig.startConnected());
    const auto folder = rig.folder.get().getChildFile ("files");
    ASSERT_TRUE (folder.createDirectory());

    // The largest tonewheel file and one byte more, with a good head; sparse, so cheap to make.
    const auto oversized = [] (const juce::File& file)
    {
        // The file gets the four head bytes and is then grown by truncate to one byte past
        // filedump::maxTonewheelFileSize; growing by truncate leaves a hole, so nothing more is
        // written, and && skips the truncate when the write fails.
        const uint8_t head[] = { 0x63, 0x19, 0x07, 0x27 };
        return file.replaceWithData (head, sizeof head)
            && ::truncate (file.getFullPathName().toRawUTF8(), filedump::maxTonewheelFileSize + 1) == 0;
    };

    struct Case
    {
        const char* what;
        const char* extension;
        std::function<bool (const juce::File&)> make;
        juce::String text;
    };
    std::vector<Case> cases;
    // Every special file kind is tried under both extensions and must raise corruptedText; a FIFO
    // named .txt must instead raise notValidText, so the extension decides which box appears.
    for (const char* extension : { ".hop", ".otw" })
        for (auto kind : allSpecialFiles)
            cases.push_back ({ describe (kind), extension,
                               [kind] (const juce::File& f) { return makeSpecialFile (f, kind); }, corruptedText });
    cases.push_back ({ "FIFO with another extension", ".txt",
                       [] (const juce::File& f) { return makeSpecialFile (f, SpecialFile::fifo); }, notValidText });
    cases.push_back ({ "one byte over the largest tonewheel file", ".otw", oversized, corruptedText });

    const auto& image = Access::projectImage (*rig.editor);
    // A snapshot of the whole parameter set, compared after each case to show that nothing was
    // loaded.
    const auto imageBefore = image.toBytes();
    for (const auto& c : cases)
    {
        const auto caseName = juce::String (c.what) + " named x" + c.extension;
        SCOPED_TRACE (caseName);
        const FreezeAlarm alarm (caseName, 30);   // a FIFO opened for reading waits for a writer
        // A fresh name for each case, since the files of earlier cases stay in the folder.
        const auto file = folder.getNonexistentChildFile ("x", c.extension, false);
        ASSERT_TRUE (c.make (file));
        // Anything but .otw goes through openProjectFile, so the .txt case is opened as a project.
        const bool project = juce::String (c.extension) != ".otw";
        rig.organ->clearRecords();
        // Counting before and after proves that exactly one new box appeared for this case.
        const int boxesBefore = rig.boxes->timesSeen (c.text);

        const double start = now();
        if (project)
            Access::openProjectFile (*rig.editor, file);   // returns once its box is answered
        else
            Access::uploadTonewheelFile (*rig.editor, 3, file);
        EXPECT_LT (now() - start, scaled (1000.0));

        EXPECT_EQ (rig.boxes->timesSeen (c.text), boxesBefore + 1) << "its box";
        // Gives any asynchronous send or upload time to appear before the checks that nothing
        // happened.
        runMessageLoopFor (100);
        EXPECT_TRUE (receivedBesidesPings (*rig.organ).empty()) << "something was sent";
        EXPECT_TRUE (image.toBytes() == imageBefore) << "the parameter set changed";
        EXPECT_EQ (Access::uploadState (*rig.editor).load(), noTransfer) << "an upload started";
        EXPECT_FALSE (Access::isTimerRunning (*rig.editor, bulkSendTimer));
    }
    // Every refused file must leave the connection standing.
    EXPECT_TRUE (rig.editor->isConnected());
}

TEST (HostileInput, HugeProjectFileIsReadOnlyAsFarAsItsImage)
{
    Rig rig;
    rig.startEditor();
    const Values values { { 0, 25.0f }, { 98, 1.0f } };
    const auto file = writeProject (rig.folder.get().getChildFile ("Huge.hop"), values);
    // Casting to off_t before shifting keeps 1 << 40 (1,099,511,627,776 bytes) from overflowing an
    // int; the first bytes are still the project written above.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) 1 << 40), 0);   // a sparse terabyte

    const double start = now();
    Access::openProjectFile (*rig.editor, file);
    EXPECT_LT (now() - start, scaled (1000.0));
    EXPECT_FALSE (rig.boxes->sawBox (corruptedText));
    // Opening quickly without a corrupt-file box, and with the written values in place, shows that
    // the reader stopped after the image.
    EXPECT_TRUE (editorHolds (*rig.editor, values));
}
