// The two skinned widgets (selector and message box) and the resolution of "Arial", drawn
// into images and measured through the framework's own calls.
#include "support/TestHarness.h"
#include "widgets/ArialTypeface.h"
#include "widgets/CustomAlertWindow.h"
#include "widgets/CustomComboBox.h"

#include <gtest/gtest.h>

#include <cmath>

using orvane::test::runMessageLoopFor;
using orvane::test::runMessageLoopUntil;

namespace
{
// Paints the component and all its children into a new image of the component's size. The image is
// cleared to transparent first, so any pixel the component leaves alone reads as 0 in every
// channel. The exact comparisons below depend on that clear background.
juce::Image paintIntoImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Walks the size of a, so b must be at least as large. It counts pixels whose ARGB values differ
// at all, alpha included. Zero means the images match pixel for pixel, with no allowance for
// anti-aliasing.
int countDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++differing;
    return differing;
}

/** Colours match within the rounding of premultiplied pixels and of edge coverage. */
::testing::AssertionResult isNear (juce::Colour actual, juce::uint32 expectedArgb)
{
    const juce::Colour expected (expectedArgb);
    const int channels[][2] = { { actual.getAlpha(), expected.getAlpha() },
                                { actual.getRed(), expected.getRed() },
                                { actual.getGreen(), expected.getGreen() },
                                { actual.getBlue(), expected.getBlue() } };
    // Each of the four channels, alpha included, may be off by at most 3. A fill of 0x30 red read
    // back as 0x2E passes; read back as 0x2C it fails.
    for (const auto& channel : channels)
        if (std::abs (channel[0] - channel[1]) > 3)
            return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
    return ::testing::AssertionSuccess();
}

/** A selector that draws nothing but its arrow, in opaque black. */
void showOnlyTheArrow (CustomComboBox& box)
{
    // Only this box's own look is changed, so other boxes keep their colours. With the background
    // and outline transparent, the arrow is the only thing left that paints.
    box.lookAndFeel->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.lookAndFeel->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.lookAndFeel->setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
}

// The selector shows its text in a child Label. This returns the first Label child, or nullptr
// when there is none, which each caller checks before use.
juce::Label* labelOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
}   // namespace

TEST (CustomComboBox, LabelAndArrowFollowTheBoxWidth)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> label;
        float corners[6];
    };
    // At width 140 the label is inset one pixel from the top, left and bottom of the 24-pixel
    // height and ends 21 pixels short of the right edge. The arrow spans x 125 to 135 at y 9, with
    // its tip at (130, 15). At 280 both the arrow and the label's right end move by the same 140
    // pixels, while their heights stay put.
    const Case cases[] = {
        { 140, { 1, 1, 119, 22 }, { 125, 9, 135, 9, 130, 15 } },
        { 280, { 1, 1, 259, 22 }, { 265, 9, 275, 9, 270, 15 } },
    };

    for (const auto& c : cases)
    {
        CustomComboBox box;
        showOnlyTheArrow (box);
        box.setBounds (0, 0, c.width, 24);

        auto* label = labelOf (box);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), c.label) << c.width;

        // The expected image fills the same triangle with the same anti-aliasing on a transparent
        // background. A count of zero therefore means the box painted nothing but an arrow at
        // exactly those corners.
        juce::Image expected (juce::Image::ARGB, c.width, 24, true);
        {
            juce::Graphics g (expected);
            juce::Path arrow;
            arrow.addTriangle (c.corners[0], c.corners[1], c.corners[2], c.corners[3], c.corners[4], c.corners[5]);
            g.setColour (juce::Colours::black);
            g.fillPath (arrow);
        }
        EXPECT_EQ (countDifferingPixels (paintIntoImage (box), expected), 0) << c.width;
    }
}

TEST (CustomComboBox, FaceIsFilledAndOutlinedOnItsOuterPixels)
{
    CustomComboBox box;
    // Distinct opaque colours for fill and outline let each sampled pixel be told apart as one or
    // the other.
    box.lookAndFeel->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF3060C0));
    box.lookAndFeel->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFFE0A020));
    box.setBounds (0, 0, 140, 24);
    const auto image = paintIntoImage (box);

    // Mid-height on the left and right edges and mid-width on the top and bottom rows the
    // 1-pixel outline covers whole pixels; just inside lies the fill.
    for (const auto& p :
         { juce::Point<int> (0, 12), juce::Point<int> (139, 12), juce::Point<int> (60, 0), juce::Point<int> (60, 23) })
        EXPECT_TRUE (isNear (image.getPixelAt (p.x, p.y), 0xFFE0A020)) << p.toString();
    // These points lie one pixel inside the outline, or deep in the face, so they must show the
    // fill.
    for (const auto& p : { juce::Point<int> (1, 12), juce::Point<int> (60, 1), juce::Point<int> (110, 20) })
        EXPECT_TRUE (isNear (image.getPixelAt (p.x, p.y), 0xFF3060C0)) << p.toString();
}

TEST (CustomComboBox, ArrowFadesWhenTheBoxOrAParentIsDisabled)
{
    struct Case
    {
        const char* name;
        bool boxEnabled;
        bool parentEnabled;
        juce::uint32 arrow;
    };
    // The arrow colour is left at the look's own value, which has alpha 0x99 while enabled. A
    // disabled box scales that alpha down.
    const Case cases[] = {
        { "enabled", true, true, 0x99000000 },
        { "box disabled", false, true, 0x2E000000 },   // 153 x 0.3 = 45.9 -> 46
        { "parent disabled", true, false, 0x2E000000 },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        CustomComboBox box;
        box.lookAndFeel->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box.lookAndFeel->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        parent.setBounds (0, 0, 140, 24);
        parent.addAndMakeVisible (box);
        box.setBounds (0, 0, 140, 24);
        box.setEnabled (c.boxEnabled);
        // Disabling only the parent must fade the arrow too, so the fade follows the enabled state
        // of the parent chain and not just the box's own flag.
        parent.setEnabled (c.parentEnabled);

        // A pixel that lies wholly inside the arrow.
        EXPECT_EQ (paintIntoImage (box).getPixelAt (130, 10).getARGB(), c.arrow) << c.name;
    }
}

TEST (CustomComboBox, PopupItemsTakeTheirHeightFromTheFontAlone)
{
    struct Case
    {
        float fontHeight;
        bool separator;
        int standardHeight;
        int width;
        int height;
    };
    // Item height is the font height times 1.3, rounded half to even, whatever the standard
    // height: 0, 22 and 40 all give 20 for a 15-point font. Only separators depend on the standard
    // height: 11 with 22, 10 with 0, and a width of 50 in both cases.
    const Case cases[] = {
        { 15.0f, false, 22, -1, 20 },                                 // 19.5 -> 20
        { 15.0f, false, 0, -1, 20 },  { 15.0f, false, 40, -1, 20 },   // a taller standard height does not win
        { 25.0f, false, 22, -1, 32 },                                 // 32.5 -> 32, half to even
        { 15.0f, true, 22, 50, 11 },  { 15.0f, true, 0, 50, 10 },
    };

    const juce::String text ("Tonewheel Set 1");
    for (const auto& c : cases)
    {
        CBLookAndFeel look;
        look.popupMenuFont = juce::Font ("Arial", c.fontHeight, juce::Font::plain);
        int width = 0, height = 0;
        look.getIdealPopupMenuItemSize (text, c.separator, c.standardHeight, width, height);

        // An item's width is the measured text width, rounded up, plus twice the item height. The
        // expectation is computed from the same font instead of being fixed in pixels.
        const int expectedWidth =
            c.width >= 0 ? c.width : (int) std::ceil (look.popupMenuFont.getStringWidthFloat (text)) + 2 * c.height;
        EXPECT_EQ (height, c.height) << c.fontHeight << (c.separator ? " separator" : "") << " standard "
                                     << c.standardHeight;
        EXPECT_EQ (width, expectedWidth) << c.fontHeight << (c.separator ? " separator" : "") << " standard "
                                         << c.standardHeight;
    }
}

TEST (CustomComboBox, FontWrittenAfterPlacingReachesTheLabelWhenAddedToAParent)
{
    juce::Component parent;
    CustomComboBox box;
    CustomComboBox neverSized;
    // The box is placed before its font is written. Adding it to a parent is what must carry the
    // font through to the label.
    box.setBounds (10, 10, 140, 24);
    box.lookAndFeel->comboBoxFont = juce::Font ("Arial", 15.0f, juce::Font::plain);
    // neverSized gets the same font but no bounds. This shows that joining a parent does not lay
    // out the label; it keeps empty bounds until the box is sized.
    neverSized.lookAndFeel->comboBoxFont = juce::Font ("Arial", 15.0f, juce::Font::plain);

    parent.addAndMakeVisible (box);
    parent.addAndMakeVisible (neverSized);

    ASSERT_NE (labelOf (box), nullptr);
    EXPECT_EQ (labelOf (box)->getFont().getHeight(), 15.0f);
    // The label keeps the layout set by the earlier setBounds, matching the 140-pixel case of the
    // width test.
    EXPECT_EQ (labelOf (box)->getBounds(), juce::Rectangle<int> (1, 1, 119, 22));
    ASSERT_NE (labelOf (neverSized), nullptr);
    EXPECT_TRUE (labelOf (neverSized)->getBounds().isEmpty());
}

TEST (CustomComboBox, GainingTheFocusDoesNotRepaint)
{
    struct CountingBox : CustomComboBox
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            CustomComboBox::paint (g);
        }
        int paints = 0;
    };

    juce::Component window;
    CountingBox box;
    // The window goes on the desktop with a peer, so repaints run through the real message loop
    // and paint() is actually called.
    window.setBounds (100, 100, 200, 60);
    window.addAndMakeVisible (box);
    box.setBounds (20, 20, 140, 24);
    window.addToDesktop (0);
    window.setVisible (true);
    // Waits for the first paint, then lets any further repaints queued by showing the window run
    // out, before counting from zero.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.paints > 0; }, 5000));
    runMessageLoopFor (100);

    box.paints = 0;
    // focusGained is called directly, so the test does not need the window to hold keyboard focus.
    box.focusGained (juce::Component::focusChangedDirectly);
    // 200 milliseconds of dispatch give any repaint triggered by focusGained time to arrive.
    runMessageLoopFor (200);
    EXPECT_EQ (box.paints, 0);

    // Losing it still repaints, which shows that a repaint would have been seen.
    box.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box.paints > 0; }, 5000));
}

// That each widget deletes its look is left to the leak detectors, as the framework forbids a
// reference to a look that outlives it: LeakSanitizer (make test-asan) and the framework's own
// detector (make test-debug) report a look that this case's process leaves behind.
TEST (CustomWidgets, EachWidgetOwnsItsLook)
{
    CustomComboBox box, other;
    CustomAlertWindow alert ("Orvane Editor"), otherAlert ("Orvane Editor");

    // Each widget's getLookAndFeel returns the look it created and holds in its lookAndFeel
    // member.
    EXPECT_EQ (&box.getLookAndFeel(), box.lookAndFeel);
    EXPECT_EQ (&alert.getLookAndFeel(), alert.lookAndFeel);

    // A font and a colour written into the look of one box and one alert must not show up in the
    // second widget of each kind. Those looks keep the framework's default font height and
    // colours.
    box.lookAndFeel->popupMenuFont = juce::Font (25.0f);
    box.lookAndFeel->setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);
    alert.lookAndFeel->font = juce::Font (30.0f);
    alert.lookAndFeel->setColour (juce::TextButton::buttonColourId, juce::Colours::red);

    EXPECT_EQ (other.lookAndFeel->popupMenuFont.getHeight(), juce::Font().getHeight());
    EXPECT_NE (other.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colours::red);
    EXPECT_EQ (otherAlert.lookAndFeel->font.getHeight(), juce::Font().getHeight());
    EXPECT_NE (otherAlert.getLookAndFeel().findColour (juce::TextButton::buttonColourId), juce::Colours::red);
}

TEST (CustomAlertWindow, SizesFollowTheFont)
{
    struct Case
    {
        juce::Font font;
        int buttonHeight;
        float buttonText;
        float title;
    };
    // Button height is the font height times 1.4, cut to an int. Button text is 0.8 times the font
    // height and the title 1.1 times. For example, 20 gives 28, 16 and 22. The last case covers a
    // look whose font was never assigned.
    const Case cases[] = {
        { juce::Font ("Arial", 20.0f, juce::Font::plain), 28, 16.0f, 22.0f },
        { juce::Font ("Arial", 17.0f, juce::Font::plain), 23, 13.6f, 18.7f },   // 23.8 truncated
        { juce::Font ("Arial", 15.0f, juce::Font::plain), 21, 12.0f, 16.5f },
        { juce::Font(), 19, 11.2f, 15.4f },   // never written: the framework's default font
    };

    for (const auto& c : cases)
    {
        AWLookAndFeel look;
        look.font = c.font;
        juce::TextButton button ("OK");
        const auto name = juce::String (c.font.getHeight());

        EXPECT_EQ (look.getAlertWindowButtonHeight(), c.buttonHeight) << name;
        // The text height follows the font alone, even with a button height of 99 passed in.
        EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 99).getHeight(), c.buttonText) << name;
        EXPECT_EQ (look.getTextButtonFont (button, 99).getTypefaceName(), c.font.getTypefaceName()) << name;
        EXPECT_FLOAT_EQ (look.getAlertWindowTitleFont().getHeight(), c.title) << name;
        EXPECT_TRUE (look.getAlertWindowTitleFont().isBold()) << name;
        // The message and window fonts are the look's font, unchanged.
        EXPECT_EQ (look.getAlertWindowMessageFont(), c.font) << name;
        EXPECT_EQ (look.getAlertWindowFont(), c.font) << name;
    }
}

TEST (CustomAlertWindow, FaceCoversTheBoxAndTheOutlineItsOuterPixels)
{
    CustomAlertWindow box ("Orvane Editor");
    // A nearly opaque background with alpha 0xF8 keeps face and outline pixels distinct, and the
    // box reports itself as not opaque.
    box.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xF8FFFFFF));
    box.setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xFF000000));
    box.setMessage ("Searching for the organ");
    ASSERT_GT (box.getWidth(), 10);
    ASSERT_GT (box.getHeight(), 10);
    EXPECT_FALSE (box.isOpaque());

    const auto image = paintIntoImage (box);
    const int right = box.getWidth() - 1, bottom = box.getHeight() - 1;
    // All four corners and the middle of the bottom row carry the outline colour. So the face is a
    // plain rectangle with square corners, outlined on its outermost pixels.
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (right, 0), juce::Point<int> (0, bottom),
                           juce::Point<int> (right, bottom), juce::Point<int> (right / 2, bottom) })
        EXPECT_TRUE (isNear (image.getPixelAt (p.x, p.y), 0xFF000000)) << p.toString();
    // One pixel in diagonally from two corners, the background colour already shows.
    for (const auto& p : { juce::Point<int> (1, 1), juce::Point<int> (right - 1, bottom - 1) })
        EXPECT_TRUE (isNear (image.getPixelAt (p.x, p.y), 0xF8FFFFFF)) << p.toString();
}

// The window system may apply or report a size that the box had before its buttons were laid
// out, or resize the box itself: the box takes its own size back, about its centre, with its
// buttons in it; a longer message grows it, and it holds the new size.
TEST (CustomAlertWindow, HeldSizeComesBackWithTheButtonsInside)
{
    CustomAlertWindow box ("Orvane Editor");
    box.setMessage ("  Communication error!  \n  Device lost connection.  \n  Please, reconnect to the device.  ");
    // These are the bounds with the message alone, before a button adds height.
    const auto textOnly = box.getBounds();
    box.addButton ("OK", 1, juce::KeyPress(), juce::KeyPress());
    // holdSize records the bounds as laid out with the button. Every later setBounds is pulled
    // back to them.
    box.holdSize();
    const auto laidOut = box.getBounds();
    ASSERT_GT (laidOut.getHeight(), textOnly.getHeight());
    const juce::Component* button = nullptr;
    for (const auto* child : box.getChildren())
        if (dynamic_cast<const juce::TextButton*> (child) != nullptr)
            button = child;
    ASSERT_NE (button, nullptr);
    const auto buttonInside = [&box, button] { return box.getLocalBounds().contains (button->getBounds()); };
    ASSERT_TRUE (buttonInside());

    // One rectangle is as short as the text-only box; the other is 80 pixels wider and 40 taller.
    // Both are centred on the held bounds, and each time the box must return to those bounds with
    // its button still inside.
    for (const auto& other : { laidOut.withSizeKeepingCentre (laidOut.getWidth(), textOnly.getHeight()),
                               laidOut.withSizeKeepingCentre (laidOut.getWidth() + 80, laidOut.getHeight() + 40) })
    {
        box.setBounds (other);
        EXPECT_EQ (box.getBounds().toString(), laidOut.toString());
        EXPECT_TRUE (buttonInside()) << other.toString();
    }

    // A fourth line grows the box, and the grown size becomes the one held. Shrinking to the
    // text-only height therefore returns to the grown bounds.
    box.updateMessage (
        "  Transmitting tonewheel file...  \n  Bytes remaining: 1200  \n  Please, wait.  \n  One more line  ");
    const auto grown = box.getBounds();
    EXPECT_GT (grown.getHeight(), laidOut.getHeight());
    box.setBounds (grown.withSizeKeepingCentre (grown.getWidth(), textOnly.getHeight()));
    EXPECT_EQ (box.getBounds().toString(), grown.toString());
    EXPECT_TRUE (buttonInside());
}

TEST (ArialTypeface, StandInIsArialElseLiberationSans)
{
    struct Case
    {
        juce::StringArray installed;
        const char* expected;
    };
    // An exact "Arial" wins over Liberation Sans, and Liberation Sans is taken only when Arial is
    // absent. A lower-case "arial" or a different Liberation family counts for neither, giving the
    // empty string, just as an empty list does.
    const Case cases[] = {
        { { "DejaVu Sans", "Arial", "Liberation Sans" }, "Arial" },
        { { "DejaVu Sans", "Liberation Sans" }, "Liberation Sans" },
        { { "DejaVu Sans", "arial", "Liberation Sans Narrow" }, "" },   // families match exactly
        { {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (orvane::arialFamilyAmong (c.installed), juce::String (c.expected))
            << c.installed.joinIntoString (", ");
}

/** Runs with a resolving look-and-feel as the application's default, as the editor does. */
class ArialThroughTheDefaultLook : public ::testing::Test
{
protected:
    // SetUp installs the look as the application's default before looking up the family, and
    // TearDown removes it again. Because the look is a member, it is destroyed only after TearDown
    // has run.
    void SetUp() override
    {
        orvane::useAsDefaultLookAndFeel (&look);
        family = orvane::arialFamilyAmong (juce::Font::findAllTypefaceNames());
    }

    void TearDown() override { orvane::useAsDefaultLookAndFeel (nullptr); }

    orvane::ArialResolving<juce::LookAndFeel_V4> look;
    juce::String family;
};

TEST_F (ArialThroughTheDefaultLook, ArialKeepsItsStyles)
{
    if (family.isEmpty())
        GTEST_SKIP() << "neither Arial nor Liberation Sans is installed";

    struct Case
    {
        int style;
        const char* face;
    };
    // Each style must resolve to a face of the same family with the matching style name, not to
    // the regular face.
    const Case cases[] = { { juce::Font::plain, "Regular" },
                           { juce::Font::bold, "Bold" },
                           { juce::Font::italic, "Italic" },
                           { juce::Font::bold | juce::Font::italic, "Bold Italic" } };
    for (const auto& c : cases)
    {
        const auto typeface = juce::Font ("Arial", 20.0f, c.style).getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << c.face;
        EXPECT_EQ (typeface->getName(), family) << c.face;
        EXPECT_EQ (typeface->getStyle(), juce::String (c.face));
    }

    // The bold title must measure more than one pixel wider than the plain one at the same height.
    const juce::String title ("Orvane Editor");
    EXPECT_GT (juce::Font ("Arial", 22.0f, juce::Font::bold).getStringWidthFloat (title),
               juce::Font ("Arial", 22.0f, juce::Font::plain).getStringWidthFloat (title) + 1.0f);
}

TEST_F (ArialThroughTheDefaultLook, OtherFontsAreLeftToTheFramework)
{
    // Substitution applies only to fonts named Arial. Another family, or the default font, yields
    // nullptr.
    EXPECT_EQ (orvane::findArialSubstitute (juce::Font ("DejaVu Sans", 20.0f, juce::Font::bold)), nullptr);
    EXPECT_EQ (orvane::findArialSubstitute (juce::Font (20.0f)), nullptr);

    // With no substitute involved, the default font still resolves to one of the installed
    // families.
    const auto defaultFace = juce::Font (20.0f).getTypefacePtr();
    ASSERT_NE (defaultFace, nullptr);
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (defaultFace->getName()));
}
