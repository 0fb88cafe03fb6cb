// The PRE-TAPE input strip: the source list in the box, the panel's own menu, the box's change
// callback, and what a refresh does with a source the box does not hold.
#include "chain_panel/ChainPanelProbe.h"

namespace
{
constexpr int32_t pair (int n) { return InputSource::stereoPair + n; }
constexpr int32_t mono (int n) { return InputSource::monoChannel + n; }
constexpr int32_t trackOut (int n) { return InputSource::trackOutput + n; }
constexpr int32_t master = InputSource::master;

juce::Array<InputSourceOption> optionList (std::initializer_list<InputSourceOption> options)
{
    return juce::Array<InputSourceOption> (options.begin(), (int) options.size());
}

juce::Array<InputSourceOption> deviceWith (juce::StringArray channelNames)
{
    return TapeEngine::buildInputSourceList (channelNames);
}

struct ItemSeen
{
    int id;
    juce::String text;
    bool enabled, ticked;
    bool operator== (const ItemSeen&) const = default;
};

std::vector<ItemSeen> itemsOf (juce::PopupMenu menu)
{
    std::vector<ItemSeen> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_FALSE (item.isSeparator);
        EXPECT_EQ (item.subMenu, nullptr);
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }
    return items;
}

std::vector<ItemSeen> itemsOf (const juce::ComboBox& box)
{
    std::vector<ItemSeen> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.push_back ({ box.getItemId (i), box.getItemText (i), true, false });
    return items;
}
} // namespace

// Options without a text or with a code that would give item id 0 are not offered.
TEST_F (ChainPanelTest, TheBoxHoldsEveryOptionThatHasAText)
{
    const auto options = optionList ({ { pair (0), "Stereo 1/2" }, { mono (0), "" }, { mono (1), "Mono 2 - B" },
                                       { -1, "Nothing" }, { trackOut (0), "Track 1" }, { master, "Master" } });
    panel->setInputSources (options);

    EXPECT_EQ (itemsOf (probe.inputSourceBox()), (std::vector<ItemSeen> { { 1, "Stereo 1/2", true, false },
                                                                             { mono (1) + 1, "Mono 2 - B", true, false },
                                                                             { trackOut (0) + 1, "Track 1", true, false },
                                                                             { master + 1, "Master", true, false } }));
    EXPECT_TRUE (probe.inputSourceBox().isEnabled());
    EXPECT_EQ (probe.inputSourceBox().getText(), "Stereo 1/2"); // track 1's default source

    panel->setInputSources ({});
    EXPECT_EQ (probe.inputSourceBox().getNumItems(), 0);
    EXPECT_FALSE (probe.inputSourceBox().isEnabled());

    panel->setInputSources (deviceWith ({ "L", "R" }));
    EXPECT_TRUE (probe.inputSourceBox().isEnabled());
    EXPECT_EQ (probe.inputSourceBox().getNumItems(), 8);
}

// Track 3's menu: its own output is there but disabled; the stored source carries the tick.
TEST_F (ChainPanelTest, TheInputMenuDisablesTheOwnOutputAndTicksTheSource)
{
    const auto menu = ChainPanelProbe::buildInputSourceMenu (deviceWith ({ "A", "", "C" }), 2, mono (2));
    EXPECT_EQ (itemsOf (menu), (std::vector<ItemSeen> {
                                   { 1, "Stereo 1/2", true, false },
                                   { mono (0) + 1, "Mono 1 - A", true, false },
                                   { mono (1) + 1, "Mono 2 - Input 2", true, false },
                                   { mono (2) + 1, "Mono 3 - C", true, true },
                                   { trackOut (0) + 1, "Track 1", true, false },
                                   { trackOut (1) + 1, "Track 2", true, false },
                                   { trackOut (2) + 1, "Track 3", false, false },
                                   { trackOut (3) + 1, "Track 4", true, false },
                                   { master + 1, "Master", true, false },
                               }));

    const auto unnamed = optionList ({ { pair (0), "" }, { master, "Master" } });
    EXPECT_EQ (itemsOf (ChainPanelProbe::buildInputSourceMenu (unnamed, 0, master)),
               (std::vector<ItemSeen> { { master + 1, "Master", true, true } }));
}

TEST_F (ChainPanelTest, AChosenSourceReachesTheTrack)
{
    panel->setTrackIndex (1);
    panel->setInputSources (deviceWith ({ "L", "R" }));

    ChainPanelProbe::inputSourceMenuFinished (panel.get(), master + 1);
    EXPECT_EQ (engine->getInputSource (1), master);
    EXPECT_EQ (probe.inputSourceBox().getText(), "Master");

    ChainPanelProbe::inputSourceMenuFinished (panel.get(), trackOut (3) + 1);
    EXPECT_EQ (engine->getInputSource (1), trackOut (3));
    EXPECT_EQ (engine->getInputSource (0), 0); // no other track

    // Dismissed: nothing changes.
    ChainPanelProbe::inputSourceMenuFinished (panel.get(), 0);
    EXPECT_EQ (engine->getInputSource (1), trackOut (3));
    EXPECT_EQ (probe.inputSourceBox().getText(), "Track 4");
}

// Whatever road the choice takes (the menu should not offer it; the box's keys and wheel
// might), the track's own output is refused and the box shows the stored source again.
TEST_F (ChainPanelTest, TheOwnOutputIsRefused)
{
    panel->setTrackIndex (1);
    panel->setInputSources (deviceWith ({ "L", "R" }));
    engine->setInputSource (1, mono (1));
    panel->refreshFromEngine();

    ChainPanelProbe::inputSourceMenuFinished (panel.get(), trackOut (1) + 1);
    EXPECT_EQ (engine->getInputSource (1), mono (1));
    EXPECT_EQ (probe.inputSourceBox().getSelectedId(), mono (1) + 1);

    probe.inputSourceBox().setSelectedId (trackOut (1) + 1, juce::sendNotificationSync);
    EXPECT_EQ (engine->getInputSource (1), mono (1));
    EXPECT_EQ (probe.inputSourceBox().getText(), "Mono 2 - R");
}

TEST_F (ChainPanelTest, SendPanelsOpenNoInputMenuAndStoreNoSource)
{
    panel->setInputSources (deviceWith ({ "L", "R" }));
    panel->setSendIndex (0);
    ChainPanelProbe::inputSourceMenuFinished (panel.get(), master + 1);
    EXPECT_EQ (engine->getInputSource (0), 0);

    panel->showInputSourceMenu(); // returns without a menu
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

// A stored source the box does not hold gives way to the first device input the box holds,
// never to a track's output or the master: with no device the stored source stays (the track
// records from it again once the device is back) and the box shows no selection.
TEST_F (ChainPanelTest, AMissingSourceFallsBackOnlyToADeviceInput)
{
    const struct
    {
        const char* what;
        int track;
        int32_t stored;
        juce::Array<InputSourceOption> options;
        int32_t storedAfter;
        juce::String shown;
    } rows[] = {
        { "a held source stays", 0, trackOut (1), deviceWith ({ "L", "R" }), trackOut (1), "Track 2" },
        { "a pair the device lacks: the first pair", 1, pair (3), deviceWith ({ "L", "R", "X" }), pair (0), "Stereo 1/2" },
        { "one channel: its mono input", 2, pair (0), deviceWith ({ "In" }), mono (0), "Mono 1 - In" },
        { "no device: the stored pair stays", 0, pair (0), deviceWith ({}), pair (0), "" },
        { "no device: a mono input stays", 3, mono (5), deviceWith ({}), mono (5), "" },
        { "a pair without text is not in the box", 0, mono (7),
          optionList ({ { pair (0), "" }, { mono (0), "Mono 1 - A" }, { trackOut (1), "Track 2" } }), mono (0), "Mono 1 - A" },
        { "only outputs and the master offered", 1, pair (2), optionList ({ { trackOut (0), "Track 1" }, { master, "Master" } }), pair (2), "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        panel->setTrackIndex (row.track);
        panel->setInputSources ({});
        engine->setInputSource (row.track, row.stored);

        panel->setInputSources (row.options);
        EXPECT_EQ (engine->getInputSource (row.track), row.storedAfter);
        EXPECT_EQ (probe.inputSourceBox().getText(), row.shown);
        EXPECT_EQ (probe.inputSourceBox().getSelectedId() == 0, row.shown.isEmpty());

        // A refresh with the same list changes nothing more.
        panel->refreshFromEngine();
        EXPECT_EQ (engine->getInputSource (row.track), row.storedAfter);
    }
}

// The same rule on a refresh: the source a track keeps without a device comes back with it.
TEST_F (ChainPanelTest, ASourceKeptWithoutADeviceIsShownWhenTheDeviceReturns)
{
    panel->setInputSources (deviceWith ({ "L", "R", "L2", "R2" }));
    ChainPanelProbe::inputSourceMenuFinished (panel.get(), pair (1) + 1);
    ASSERT_EQ (engine->getInputSource (0), pair (1));

    panel->setInputSources (deviceWith ({}));
    EXPECT_EQ (engine->getInputSource (0), pair (1));

    panel->setInputSources (deviceWith ({ "L", "R", "L2", "R2" }));
    EXPECT_EQ (engine->getInputSource (0), pair (1));
    EXPECT_EQ (probe.inputSourceBox().getText(), "Stereo 3/4");

    // Switching tracks shows each track's own source.
    engine->setInputSource (2, master);
    panel->setTrackIndex (2);
    EXPECT_EQ (probe.inputSourceBox().getText(), "Master");
}
