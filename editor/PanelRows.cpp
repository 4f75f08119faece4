// The widgets of the section rows: which member serves which row, and how to reach it.
#include "editor/MainContentComponent.h"

using orvane::RowKind;
using orvane::sectionRows;

namespace
{
// Adds the address of each array element to the pool in array order; the pool may hold a base type
// of the elements.
template <typename PoolWidget, typename Widget, size_t size>
void appendAll (std::vector<PoolWidget*>& pool, std::array<Widget, size>& widgets)
{
    for (auto& widget : widgets)
        pool.push_back (&widget);
}
}   // namespace

// Hands out the member widgets to the section rows in order, so that rowWidgets[r] serves
// sectionRows[r].
void MainContentComponent::bindRowWidgets()
{
    // Each classic and rock entry is a pair, one slider for each sub-page, so it counts twice
    // against the rotary page's slider total.
    static_assert (std::tuple_size<decltype (rotaryCommonSliders)>::value
                       + 2 * std::tuple_size<decltype (rotaryClassicRockSliders)>::value
                   == orvane::pageCounts[orvane::rotarySection].sliders);

    // The member arrays in section order, each in the order of its page's rows; the sizes
    // match the rows (checked where the rows are defined), so every pool is used up exactly.
    std::vector<juce::Label*> labels;
    std::vector<juce::Slider*> sliders;
    std::vector<CustomComboBox*> comboBoxes;

    appendAll (labels, toneGeneratorLabels);
    appendAll (sliders, toneGeneratorSliders);
    appendAll (labels, vibratoChorusLabels);
    appendAll (sliders, vibratoChorusSliders);
    // Placed right after the other vibrato and chorus sliders, so it takes the next slider row in
    // that section's order.
    sliders.push_back (&chorusLevelSlider);
    appendAll (labels, overdriveLabels);
    appendAll (comboBoxes, overdriveModelComboBoxes);
    appendAll (labels, rotaryLabels);
    appendAll (sliders, rotaryCommonSliders);
    for (auto& pair : rotaryClassicRockSliders)
        appendAll (sliders, pair);
    appendAll (labels, reverbLabels);
    appendAll (sliders, reverbSliders);
    appendAll (labels, additionalFunctionsLabels);
    appendAll (comboBoxes, additionalFunctionsComboBoxes);

    // Every row takes one label; then, per column, a slider row takes a slider and a selector row
    // a selector, while a heading row takes neither; a pool that runs short makes at() throw
    // std::out_of_range.
    size_t nextLabel = 0, nextSlider = 0, nextComboBox = 0;
    for (size_t r = 0; r < sectionRows.size(); ++r)
    {
        const auto& row = sectionRows[r];
        auto& widgets = rowWidgets[r];
        // Cleared first, so the columns a row does not fill stay null, which the lookups below
        // report as having no widget.
        widgets = {};
        widgets.label = labels.at (nextLabel++);

        for (size_t column = 0; column < (size_t) row.columns(); ++column)
        {
            if (row.kind == RowKind::slider)
                widgets.sliders[column] = sliders.at (nextSlider++);
            else if (row.kind == RowKind::selector)
                widgets.comboBoxes[column] = comboBoxes.at (nextComboBox++);
        }
    }

    // Checks in debug builds that each pool was used up exactly.
    jassert (nextLabel == labels.size() && nextSlider == sliders.size() && nextComboBox == comboBoxes.size());
}

// A row outside 0 to numSectionRows - 1 or a column other than 0 or 1 gives null, as does a column
// that has no slider.
juce::Slider* MainContentComponent::sliderForRow (int row, int column) const noexcept
{
    if (! juce::isPositiveAndBelow (row, orvane::numSectionRows) || ! juce::isPositiveAndBelow (column, 2))
        return nullptr;
    return rowWidgets[(size_t) row].sliders[(size_t) column];
}

CustomComboBox* MainContentComponent::comboBoxForRow (int row, int column) const noexcept
{
    if (! juce::isPositiveAndBelow (row, orvane::numSectionRows) || ! juce::isPositiveAndBelow (column, 2))
        return nullptr;
    return rowWidgets[(size_t) row].comboBoxes[(size_t) column];
}

// The slider if the column has one, else its selector; a heading row gives null.
juce::Component* MainContentComponent::controlOfRow (int row, int column) const noexcept
{
    if (auto* slider = sliderForRow (row, column))
        return slider;
    return comboBoxForRow (row, column);
}

// A parameter can be served by more than one slider; all of them are returned, row by row and
// column by column.
juce::Array<juce::Slider*> MainContentComponent::findSlidersForParameter (int parameterIndex) const
{
    juce::Array<juce::Slider*> found;
    for (int r = 0; r < orvane::numSectionRows; ++r)
        for (int column = 0; column < sectionRows[(size_t) r].columns(); ++column)
            if (auto* slider = sliderForRow (r, column);
                slider != nullptr && sectionRows[(size_t) r].parameterOfColumn (column) == parameterIndex)
                found.add (slider);
    return found;
}

// Unlike the slider search, this stops at the first selector found for the parameter.
CustomComboBox* MainContentComponent::findComboBoxForParameter (int parameterIndex) const
{
    for (int r = 0; r < orvane::numSectionRows; ++r)
        for (int column = 0; column < sectionRows[(size_t) r].columns(); ++column)
            if (auto* comboBox = comboBoxForRow (r, column);
                comboBox != nullptr && sectionRows[(size_t) r].parameterOfColumn (column) == parameterIndex)
                return comboBox;
    return nullptr;
}

// The headers in section index order; an out-of-range section fails the assertion in debug builds
// and is clamped otherwise, so 7 reaches the last header.
MainContentComponent::SectionHeader& MainContentComponent::headerOf (int section) noexcept
{
    SectionHeader* const headers[] = { &toneGeneratorHeader, &vibratoChorusHeader, &overdriveHeader,
                                       &rotaryHeader,        &reverbHeader,        &additionalFunctionsHeader };
    static_assert (std::size (headers) == orvane::numSections);
    jassert (juce::isPositiveAndBelow (section, orvane::numSections));
    return *headers[juce::jlimit (0, orvane::numSections - 1, section)];
}

std::array<juce::ImageButton*, orvane::numSubPageButtons> MainContentComponent::subPageButtonList() noexcept
{
    // In the order of orvane::subPageButtons.
    return { &mainButton,         &drawbarButton,       &overdriveClassicButton, &overdriveRockButton,
             &rotaryCommonButton, &rotaryClassicButton, &rotaryRockButton };
}

// Only the three divided sections have a sub-page field; for the others this returns null and
// showSection then uses code -1.
int32_t* MainContentComponent::subPageField (int section) noexcept
{
    switch (section)
    {
        case orvane::toneGeneratorSection: return &toneGeneratorSubPage;
        case orvane::overdriveSection: return &overdriveSubPage;
        case orvane::rotarySection: return &rotarySubPage;
        default: return nullptr;
    }
}
