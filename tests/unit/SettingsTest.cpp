/*
 * Tests how the editor reads and writes its MIDI input and output port indexes in a settings file
 * under the home folder. SetUp points HOME at a fresh temporary folder and TearDown restores it,
 * so each MainContentComponent built in a test reads only the file that test wrote there.
 * completeConnection stands in for a finished connection: it sets both indexes through the test
 * access and asks the editor to write its settings. storedPair then reads the result back as XML,
 * and kindAndSize reads the raw directory entry. The cases cover a file that is missing,
 * hand-written, corrupt, too large, or not a plain file.
 */
#include "support/FreezeAlarm.h"
#include "support/MainContentComponentTestAccess.h"
#include "support/NonRegularFiles.h"
#include "support/TestHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using Access = MainContentComponentTestAccess;

namespace
{
/** A home folder of the test's own, so that the editor's settings file lies inside it. */
class SettingsTest : public ::testing::Test
{
protected:
    // HOME is replaced before any editor is built, since the settings file is found under it; the
    // old value is kept first so TearDown can put it back.
    void SetUp() override
    {
        if (const char* homeBefore = std::getenv ("HOME"))
            previousHome = homeBefore;
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);

        // Skipping here still runs TearDown, so the HOME set just above is restored.
        if (juce::File ("/var/.config/Settings/Orvane Editor.settings").exists())
            GTEST_SKIP() << "an all-users settings file on this machine would serve as fallback";
    }

    void TearDown() override
    {
        // An empty previousHome means HOME was unset or empty before the test, so it is unset
        // again instead of being set to an empty string.
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    juce::File settingsFile() const { return home.get().getChildFile (".config/Settings/Orvane Editor.settings"); }

    void writeFileByHand (const juce::String& text) const
    {
        // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
        // failure here.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    /** The two keys as the file holds them, read as the framework's XML properties format. */
    std::pair<juce::String, juce::String> storedPair() const
    {
        // "absent" marks a key the file does not hold, and no index the editor writes reads that
        // way.
        juce::String in ("absent"), out ("absent");
        // A file that does not parse, or whose root is not PROPERTIES, gives null here, and both
        // keys stay "absent".
        if (auto xml = juce::parseXMLIfTagMatches (settingsFile(), "PROPERTIES"))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            {
                // Keys keep the spelling they were first stored with.
                if (value->getStringAttribute ("name").equalsIgnoreCase ("MidiInputIndex"))
                    in = value->getStringAttribute ("val");
                // Each match overwrites, so if the same key appears twice, the last one wins.
                if (value->getStringAttribute ("name").equalsIgnoreCase ("MidiOutputIndex"))
                    out = value->getStringAttribute ("val");
            }
        return { in, out };
    }

    // Sets the indexes directly and writes at once, as a completed connection would, with no
    // message loop needed.
    static void completeConnection (MainContentComponent& editor, int in, int out)
    {
        Access::inIdx (editor) = in;
        Access::outIdx (editor) = out;
        Access::writeSettings (editor);
    }

    /** The file's type and size as the folder shows it, the link itself for a link. */
    std::pair<mode_t, off_t> kindAndSize() const
    {
        struct stat status
        {
        };
        // lstat rather than stat, so a symbolic link reports itself and not its target; a missing
        // file gives {0, 0}.
        if (::lstat (settingsFile().getFullPathName().toRawUTF8(), &status) != 0)
            return { 0, 0 };
        // S_IFMT keeps only the type bits, so the comparison is on type and size, not permissions.
        return { status.st_mode & S_IFMT, status.st_size };
    }

    orvane::test::TemporaryFolder home;
    juce::String previousHome;
};

// Lower-case and upper-case key spellings plus an XML comment, so any rewrite by the editor shows
// up as a change in the text.
const char* const handWritten = "<?xml version=\"1.0\"?>\n"
                                "<!-- written by hand -->\n"
                                "<PROPERTIES>\n"
                                "  <VALUE name=\"midiinputindex\" val=\"2\"/>\n"
                                "  <VALUE name=\"MIDIOUTPUTINDEX\" val=\"5\"/>\n"
                                "</PROPERTIES>\n";

/** A well-formed file that stores input 2 and output 5, padded with a comment to `size` bytes
    (on one line: writing it by hand turns each line end into two bytes). */
juce::String paddedFile (int size)
{
    const juce::String head ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"MidiInputIndex\" val=\"2\"/>"
                             "<VALUE name=\"MidiOutputIndex\" val=\"5\"/><!-- ");
    const juce::String tail (" --></PROPERTIES>");
    // The x's fill whatever head and tail leave, so for 65536 the result is exactly 65536
    // characters; all characters are ASCII, so characters equal bytes.
    return head + juce::String::repeatedString ("x", size - head.length() - tail.length()) + tail;
}
}   // namespace

TEST_F (SettingsTest, FirstStartHasNoPortsAndWritesNothing)
{
    {
        // The inner scope destroys the editor before the check, so a write made on destruction
        // would also be caught.
        MainContentComponent editor;
        EXPECT_EQ (Access::inIdx (editor), -1);
        EXPECT_EQ (Access::outIdx (editor), -1);
    }
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsTest, KeysAreReadWhateverTheirCase)
{
    writeFileByHand (handWritten);
    MainContentComponent editor;
    EXPECT_EQ (Access::inIdx (editor), 2);
    EXPECT_EQ (Access::outIdx (editor), 5);
}

TEST_F (SettingsTest, OnlyAChangedPairRewritesTheFileAndAtOnce)
{
    writeFileByHand (handWritten);
    const auto byHand = settingsFile().loadFileAsString();
    MainContentComponent editor;

    // Same pair as the file already holds, so the hand-written text must survive byte for byte.
    completeConnection (editor, 2, 5);
    EXPECT_EQ (settingsFile().loadFileAsString(), byHand);

    // No message loop runs here, so the framework's save delay cannot be what writes it.
    completeConnection (editor, 2, 6);
    EXPECT_NE (settingsFile().loadFileAsString(), byHand);
    EXPECT_EQ (storedPair(), std::make_pair (juce::String ("2"), juce::String ("6")));
}

TEST_F (SettingsTest, CorruptFileGivesNoPortsAndIsReplacedOnTheNextWrite)
{
    // The tag is never closed, so parsing fails and the editor starts with -1 for both ports.
    writeFileByHand ("<PROPERTIES><VALUE name=\"MidiInputIndex\" val=\"3\"");
    MainContentComponent editor;
    EXPECT_EQ (Access::inIdx (editor), -1);
    EXPECT_EQ (Access::outIdx (editor), -1);

    // Even the numbers it started with are written, since the file holds no keys.
    completeConnection (editor, -1, -1);
    EXPECT_EQ (storedPair(), std::make_pair (juce::String ("-1"), juce::String ("-1")));
}

// The first editor is destroyed before the second is built, so the second can only see what was
// written to disk.
TEST_F (SettingsTest, TheNextStartReadsWhatAConnectionWrote)
{
    {
        MainContentComponent editor;
        completeConnection (editor, 4, 1);
    }
    MainContentComponent editor;
    EXPECT_EQ (Access::inIdx (editor), 4);
    EXPECT_EQ (Access::outIdx (editor), 1);
}

TEST_F (SettingsTest, APlainFileIsReadUpTo64KiBAndALargerOneIsNeitherReadNorReplaced)
{
    struct Case
    {
        int size;
        bool read;
    };
    // Exactly 64 KiB is read, one byte more is not, and 25 MiB checks a size far past the limit.
    for (const auto& c : { Case { 64 * 1024, true }, Case { 64 * 1024 + 1, false }, Case { 25 * 1024 * 1024, false } })
    {
        writeFileByHand (paddedFile (c.size));
        // Confirms the padding came out at the exact byte count, so the boundary being tested is
        // real.
        ASSERT_EQ (settingsFile().getSize(), c.size);
        MainContentComponent editor;
        EXPECT_EQ (Access::inIdx (editor), c.read ? 2 : -1) << c.size << " bytes";
        EXPECT_EQ (Access::outIdx (editor), c.read ? 5 : -1) << c.size << " bytes";

        completeConnection (editor, 4, 1);
        // A file that was not read must also be left alone by the write that follows.
        if (c.read)
            EXPECT_EQ (storedPair(), std::make_pair (juce::String ("4"), juce::String ("1")));
        else
            EXPECT_TRUE (settingsFile().loadFileAsString() == paddedFile (c.size))
                << c.size << " bytes: the file was replaced";
    }
}

TEST_F (SettingsTest, AFileThatIsNoPlainFileIsNeitherReadNorReplacedAndTheEditorStarts)
{
    using namespace orvane::test;
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    for (auto kind : allSpecialFiles)
    {
        ASSERT_TRUE (makeSpecialFile (settingsFile(), kind)) << describe (kind);
        // Taken with lstat before the editor runs, so the check after it shows whether the entry
        // was replaced by a plain file.
        const auto before = kindAndSize();
        {
            // A FIFO would hold the constructor for ever, a link to /dev/zero read without end.
            const FreezeAlarm alarm (juce::String ("settings file: ") + describe (kind), (int) scaled (60));
            MainContentComponent editor;
            EXPECT_EQ (Access::inIdx (editor), -1) << describe (kind);
            EXPECT_EQ (Access::outIdx (editor), -1) << describe (kind);
            completeConnection (editor, 4, 1);
        }
        EXPECT_EQ (kindAndSize(), before) << describe (kind) << ": the settings file was replaced";
        // Cleared before the next kind, so makeSpecialFile always starts from an empty path.
        ASSERT_TRUE (settingsFile().deleteRecursively()) << describe (kind);
    }
}
