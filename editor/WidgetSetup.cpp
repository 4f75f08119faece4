// The set-up routines that place and style every widget of the panel once, at construction.
#include "editor/MainContentComponent.h"

#include "editor/PanelColours.h"
#include "organ/ParameterMapping.h"

#include <limits>

namespace
{
using namespace orvane::panel;

// The typeface that every font set in this file uses.
const char* const panelTypeface = "Arial";

/** The routines' texts are zero-terminated Latin-1, read up to maxLength bytes; null gives
    an empty text. */
juce::String latin1 (const char* text, size_t maxLength = std::numeric_limits<size_t>::max())
{
    // Each byte becomes the character of the same code, since Latin-1 maps bytes one to one; the
    // cast to unsigned char keeps bytes from 0x80 up from turning negative.
    juce::String result;
    if (text != nullptr)
        for (size_t i = 0; i < maxLength && text[i] != 0; ++i)
            result += (juce::juce_wchar) (unsigned char) text[i];
    return result;
}
}   // namespace

// The button takes the size of its normal image, and no colour is laid over any of the three
// images; clicking toggles its state, which the radio groups rely on.
void MainContentComponent::setupImageButton (juce::ImageButton& button, juce::Point<int> position, SkinImage normal,
                                             SkinImage over, SkinImage down)
{
    const auto none = juce::Colour (0x00000000);
    button.setImages (true, false, false, normal.decode(), 1.0f, none, over.decode(), 1.0f, none, down.decode(), 1.0f,
                      none, 0.0f);
    button.setTopLeftPosition (position);
    button.setClickingTogglesState (true);
}

// Top bar buttons run along y 0, are visible at once and never take the keyboard focus.
void MainContentComponent::setupTopBarButton (juce::ImageButton& button, int x, SkinImage normal, SkinImage over,
                                              SkinImage down)
{
    setupImageButton (button, { x, 0 }, normal, over, down);
    button.addListener (this);
    button.setWantsKeyboardFocus (false);
    addAndMakeVisible (button);
}

// All section buttons share radio group 1, so switching one on switches the other off, and both
// changes reach the listener; they react on mouse press, not release.
void MainContentComponent::setupSectionButton (juce::ImageButton& button, int y, SkinImage normal, SkinImage over,
                                               SkinImage down)
{
    setupImageButton (button, { 0, y }, normal, over, down);
    button.setTriggeredOnMouseDown (true);
    button.setRadioGroupId (1);
    button.addListener (this);
    button.setWantsKeyboardFocus (false);
    addAndMakeVisible (button);
}

// Sub-page buttons sit at y 135 in the radio group given by their entry, and start hidden until
// showSection shows their section.
void MainContentComponent::setupSubPageButton (juce::ImageButton& button, int x, int radioGroupId, SkinImage normal,
                                               SkinImage over, SkinImage down)
{
    setupImageButton (button, { x, 135 }, normal, over, down);
    button.setTriggeredOnMouseDown (true);
    button.setRadioGroupId (radioGroupId);
    button.addListener (this);
    button.setWantsKeyboardFocus (false);
    addChildComponent (button);
}

// Every section's icon takes the same place, so only the current section's icon may be visible.
void MainContentComponent::setupSectionIcon (juce::ImageComponent& icon, SkinImage image)
{
    icon.setBounds (220, 88, 88, 70);
    icon.setImage (image.decode());
    icon.setWantsKeyboardFocus (false);
    addChildComponent (icon);
}

// Labels are added hidden, in the shared text colour; showSection makes the current page's labels
// visible.
void MainContentComponent::setupLabel (juce::Label& label, const juce::Font& font, juce::Rectangle<int> bounds,
                                       const char* text)
{
    label.setFont (font);
    label.setBounds (bounds);
    label.setColour (juce::Label::textColourId, textColour);
    label.setText (latin1 (text), juce::dontSendNotification);
    label.setWantsKeyboardFocus (false);
    addChildComponent (label);
}

void MainContentComponent::setupSectionTitle (juce::Label& title, const char* text)
{
    setupLabel (title, juce::Font (panelTypeface, 40.0f, juce::Font::plain), { 310, 104, 400, 40 }, text);
}

// The band spans from x 231 to x 1010, across the caption and the control column.
void MainContentComponent::setupGroupHeading (juce::Label& heading, int y, const char* text)
{
    // A light band across the rows, its text 15 pixels in.
    heading.setColour (juce::Label::backgroundColourId, headingBandColour);
    heading.setBorderSize ({ 0, 15, 0, 0 });
    setupLabel (heading, juce::Font (panelTypeface, 18.0f, juce::Font::bold), { 231, y, 779, 34 }, text);
}

// Captions are 160 wide from x 251, ending 20 pixels before the controls begin at x 431.
void MainContentComponent::setupParameterLabel (juce::Label& caption, int y, const char* text)
{
    setupLabel (caption, juce::Font (panelTypeface, 16.0f, juce::Font::plain), { 251, y, 160, 24 }, text);
}

// The component ID holds the parameter index as text, so parameter 31 gives the ID "31".
void MainContentComponent::setupParameterSlider (juce::Slider& slider, int y, const char* suffix, int parameterIndex,
                                                 double minimum, double maximum, double interval)
{
    slider.setComponentID (juce::String (parameterIndex));
    slider.setBounds (431, y, 579, 24);
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setLookAndFeel (&sliderLookAndFeel);
    slider.setRange (minimum, maximum, interval);
    slider.setTextValueSuffix (latin1 (suffix));
    slider.addListener (this);
    // The parameter set holds the factory row here, so this is the value shown for it.
    slider.setDoubleClickReturnValue (true,
                                      orvane::shownSliderValue (paramToSliderValue (parameterIndex), minimum, maximum));
    // True lets the listener also receive the mouse events of the slider's child components.
    slider.addMouseListener (&sliderDoubleClick, true);
    addChildComponent (slider);
}

// Selectors share the sliders' x and height, but their width comes from their row.
void MainContentComponent::setupParameterComboBox (CustomComboBox& comboBox, int y, int width, int itemCount,
                                                   const orvane::OptionRow* items, int parameterIndex)
{
    const juce::Font font (panelTypeface, 15.0f, juce::Font::plain);
    comboBox.setComponentID (juce::String (parameterIndex));
    comboBox.setBounds (431, y, width, 24);

    // The box's own look: the list reads popupMenuFont when it opens; the box text takes
    // comboBoxFont when the selector is added below and re-applies its look.
    auto& look = comboBox.getLookAndFeel();
    // The fonts are set only when the box's look is a CBLookAndFeel; the colours below go to
    // whatever look the box returns.
    if (auto* ownLook = dynamic_cast<CBLookAndFeel*> (&look))
    {
        ownLook->comboBoxFont = font;
        ownLook->popupMenuFont = font;
    }
    look.setColour (juce::ComboBox::backgroundColourId, fieldColour);
    look.setColour (juce::ComboBox::outlineColourId, outlineColour);
    look.setColour (juce::PopupMenu::backgroundColourId, listColour);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, accentColour);
    look.setColour (juce::Label::outlineWhenEditingColourId, accentColour);

    // The selection can only be picked from the list, never typed.
    comboBox.setEditableText (false);
    comboBox.setJustificationType (juce::Justification::left);

    // Item id = row + 1; an empty row adds no item, so its id is left out.
    for (int i = 0; items != nullptr && i < itemCount; ++i)
        if (const auto text = latin1 (items[i], sizeof (orvane::OptionRow)); text.isNotEmpty())
            comboBox.addItem (text, i + 1);

    // The panel listens to every selector, as it does to every slider.
    comboBox.addListener (this);
    addChildComponent (comboBox);
}
