// The constructor: the panel is built once, in a fixed order, and never laid out again.
#include "editor/MainContentComponent.h"

#include "editor/PanelColours.h"
#include "resources/OrganTables.h"
#include "SkinData.h"

using orvane::RowKind;
using orvane::sectionRows;
using namespace orvane::panel;

namespace
{
// Stems in the order of the buttons in buildTopBar, which reads this array by the same index; each
// one becomes names such as "topbar_open_normal", "topbar_open_over" and "topbar_open_down".
const char* const topBarImageStems[] = { "open", "save", "connect", "store", "reset", "tonewheel" };
}   // namespace

// The steps run in a fixed order because later ones read what earlier ones set: the row bindings,
// the parameter set and the sub-page fields all exist before any page is built or refreshed.
MainContentComponent::MainContentComponent() : midiPorts (orvane::createMidiPortsFromEnvironment())
{
    // First, because buildSectionPage, updateAllControls and showSection reach every label, slider
    // and selector only through rowWidgets, which this fills.
    bindRowWidgets();

    readSettings();
    // The factory state must be in place before buildSectionPages: setupParameterSlider takes each
    // slider's double-click value from paramToSliderValue, which reads the parameter set at that
    // moment.
    projectImage.setToFactoryState();

    // The folder that holds the application is where chooseFile opens its first dialog.
    lastDirectory = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory();

    // The panel has a fixed size; every widget below is placed at absolute pixels within these
    // 1024 by 685.
    setSize (1024, 685);

    // Set before any page is shown, since showSection reads the sub-page fields through
    // subPageField to choose the rows it shows.
    currentSection = orvane::toneGeneratorSection;
    overdriveSubPage = orvane::classicSubPage;
    rotarySubPage = orvane::commonSubPage;
    toneGeneratorSubPage = orvane::mainSubPage;

    // Each slot's name joins its prefix and its factory name; updateAllControls builds the upload
    // menu's item texts from these names.
    for (int slot = 0; slot < orvane::numSlots; ++slot)
        tonewheelSlotNames[(size_t) slot] =
            juce::String (orvane::slotNamePrefixes[slot]) + orvane::factorySlotNames[slot];

    // One look shared by every parameter slider, since setupParameterSlider hands each slider this
    // same object.
    sliderLookAndFeel.setColour (juce::Slider::backgroundColourId, fieldColour);
    sliderLookAndFeel.setColour (juce::Slider::thumbColourId, accentColour);
    sliderLookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, outlineColour);
    sliderLookAndFeel.setColour (juce::Slider::textBoxHighlightColourId, accentColour);
    sliderLookAndFeel.setColour (juce::Label::outlineWhenEditingColourId, accentColour);

    // Added before every other widget, so it stays beneath all of them.
    backdrop.setBounds (0, 0, 1024, 685);
    // Drawn at its own size from the top: the image's last 63 rows lie below the panel.
    backdrop.setImage (skinImage ("backdrop").decode(),
                       juce::RectanglePlacement::doNotResize | juce::RectanglePlacement::yTop);
    addAndMakeVisible (backdrop);

    // All three build routines run once; the page widgets are added hidden, and only showSection
    // makes them visible.
    buildTopBar();
    buildSectionColumn();
    buildSectionPages();

    // This look is given to the upload menu only; the selectors get their colours in
    // setupParameterComboBox.
    popupLookAndFeel.popupMenuFont = juce::Font ("Arial", 15.0f, juce::Font::plain);
    popupLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, listColour);
    popupLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, accentColour);
    uploadMenu.setLookAndFeel (&popupLookAndFeel);

    // Each divided section opens on its first sub-page.
    mainButton.setToggleState (true, juce::dontSendNotification);
    // The two divided sections other than the tone generator open on their first sub-page,
    // matching the sub-page fields set above.
    overdriveClassicButton.setToggleState (true, juce::dontSendNotification);
    rotaryCommonButton.setToggleState (true, juce::dontSendNotification);

    // Fills every control from the stored state without notification, before any section is
    // selected; it can hide the Additional Functions button.
    updateAllControls();

    // The section branch of buttonClicked makes section 0 current and shows its page.
    sectionButtons[orvane::toneGeneratorSection].setToggleState (true, juce::sendNotification);
}

// Looks up the embedded resource whose name is the stem plus "_png", so "backdrop" reads the
// resource "backdrop_png"; the size starts at zero and the lookup sets it.
MainContentComponent::SkinImage MainContentComponent::skinImage (const juce::String& name)
{
    int size = 0;
    const char* data = SkinData::getNamedResource ((name + "_png").toRawUTF8(), size);
    return { data, size };
}

// Places the six top buttons 104 pixels apart from x 242, so the last one starts at x 762.
void MainContentComponent::buildTopBar()
{
    juce::ImageButton* const buttons[] = { &openButton,  &saveButton,  &connectButton,
                                           &storeButton, &resetButton, &tonewheelButton };
    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        const juce::String stem = juce::String ("topbar_") + topBarImageStems[i];
        setupTopBarButton (*buttons[i], 242 + 104 * (int) i, skinImage (stem + "_normal"), skinImage (stem + "_over"),
                           skinImage (stem + "_down"));
    }

    // The connection indicator sits at the top right and starts with the "off" image.
    connectionIndicator.setBounds (975, 11, 35, 18);
    connectionIndicator.setImage (skinImage ("indicator_off").decode());
    connectionIndicator.setWantsKeyboardFocus (false);
    addAndMakeVisible (connectionIndicator);

    const juce::Font statusFont ("Arial", 14.0f, juce::Font::bold);
    // The model line in light grey over the firmware line in darker grey, right-aligned in a
    // 140-pixel column ending at x 1012.
    const std::pair<juce::Label*, juce::uint32> statusLabels[] = { { &modelLabel, 0xFFF0F0F0 },
                                                                   { &firmwareLabel, 0xFFA0A0A0 } };
    int y = 38;
    // The first label goes at y 38 and the second at y 52, each 14 pixels high.
    for (auto [label, colour] : statusLabels)
    {
        label->setFont (statusFont);
        label->setBounds (872, y, 140, 14);
        label->setColour (juce::Label::textColourId, juce::Colour (colour));
        label->setJustificationType (juce::Justification::right);
        label->setWantsKeyboardFocus (false);
        addAndMakeVisible (*label);
        y += 14;
    }
}

// Section buttons run down the left edge 40 pixels apart from y 78, so the sixth starts at y 278.
void MainContentComponent::buildSectionColumn()
{
    for (int s = 0; s < orvane::numSections; ++s)
    {
        const juce::String stem = juce::String ("section_") + orvane::sections[(size_t) s].imageStem;
        setupSectionButton (sectionButtons[(size_t) s], 78 + 40 * s, skinImage (stem + "_normal"),
                            skinImage (stem + "_over"), skinImage (stem + "_down"));
    }
}

void MainContentComponent::buildSectionPages()
{
    for (int s = 0; s < orvane::numSections; ++s)
        buildSectionPage (s);
}

void MainContentComponent::buildSectionPage (int section)
{
    // subPageButtonList and orvane::subPageButtons share their index, so buttons[b] is the button
    // described by entry b.
    const auto buttons = subPageButtonList();
    for (size_t b = 0; b < buttons.size(); ++b)
    {
        const auto& info = orvane::subPageButtons[b];
        if (info.section != section)
            continue;
        const juce::String stem = juce::String ("subpage_") + info.imageStem;
        setupSubPageButton (*buttons[b], info.x, info.radioGroup, skinImage (stem + "_normal"),
                            skinImage (stem + "_over"), skinImage (stem + "_down"));
    }

    auto& header = headerOf (section);
    setupSectionIcon (header.sectionIcon,
                      skinImage (juce::String ("icon_") + orvane::sections[(size_t) section].imageStem));
    setupSectionTitle (header.sectionTitle, orvane::sections[(size_t) section].title);

    // Each row's label is rowWidgets[r].label, bound in sectionRows order; heading rows get the
    // band style and all other rows the parameter caption style.
    for (size_t r = 0; r < sectionRows.size(); ++r)
    {
        const auto& row = sectionRows[r];
        if (row.section != section)
            continue;
        if (row.kind == RowKind::heading)
            setupGroupHeading (*rowWidgets[r].label, row.y, row.caption);
        else
            setupParameterLabel (*rowWidgets[r].label, row.y, row.caption);
    }

    // Controls column by column: the CLASSIC controls of a divided page before its ROCK ones.
    for (int column = 0; column < 2; ++column)
    {
        for (size_t r = 0; r < sectionRows.size(); ++r)
        {
            const auto& row = sectionRows[r];
            // Rows of other sections are skipped, and a one-column row is skipped when the second
            // column comes round.
            if (row.section != section || column >= row.columns())
                continue;

            const int parameter = row.parameterOfColumn (column);
            // A row holds either sliders or selectors, never both, so at most one of the two
            // branches finds a widget.
            if (auto* slider = rowWidgets[r].sliders[(size_t) column])
            {
                setupParameterSlider (*slider, row.y, row.suffix, parameter, row.minimum, row.maximum, row.interval);
                // Overrides the factory-based double-click value that setupParameterSlider has
                // just set; refreshSliders computes this slider's shown value on its own as well.
                if (slider == &chorusLevelSlider)
                    chorusLevelSlider.setDoubleClickReturnValue (true, 0.0);
            }
            else if (auto* comboBox = rowWidgets[r].comboBoxes[(size_t) column])
            {
                // The selector's width comes from its row, unlike the sliders, which all share one
                // width.
                setupParameterComboBox (*comboBox, row.y, row.width, row.optionCount, row.options, parameter);
            }
        }
    }
}
