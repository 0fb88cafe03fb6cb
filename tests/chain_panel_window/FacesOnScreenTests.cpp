// A chain panel in a real window: a face dragged by its handle with the mouse events the
// window's peer delivers, and an EQ frequency typed on the keyboard.
#include "chain_panel_window/PanelWindow.h"

#include "theme/AppColours.h"

namespace
{
constexpr int F = 1, E = 2, U = 12; // filter, EQ, utility

// Mouse events as the window system hands them to the window: through its peer, at
// positions of a component of the window.
struct PeerMouse
{
    juce::ComponentPeer& peer;

    void at (juce::Component& over, juce::Point<int> position, bool buttonDown)
    {
        const auto inPeer = peer.getComponent().getLocalPoint (&over, position).toFloat();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                               buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::noModifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }
};

struct FacesOnScreenTest : panelwindow::PanelWindowTest
{
    // The window JUCE shows under the pointer while a drag runs.
    juce::Component* findDragPicture()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &window && c->isVisible())
                return c;
        return nullptr;
    }

    void SetUp() override
    {
        panelwindow::PanelWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The real pointer stays off the window: its own motion would end the injected drag.
        ASSERT_EQ (testenv::xdotool ({ "mousemove", "0", "0" }), 0);
        setTypes (sendChain (0), { F, E, U });
        panel->setSendIndex (0);
    }

    // JUCE fades the dropped picture out in a window of its own, which must be gone before
    // JUCE shuts down: deleted after the display is closed, it crashes.
    void TearDown() override
    {
        EXPECT_TRUE (testenv::pumpUntil ([this] { return findDragPicture() == nullptr; }));
        panelwindow::PanelWindowTest::TearDown();
    }
};
} // namespace

// A drag starts once the pointer is 4 px from the press, shows the marker where the face
// would land and, dropped over the utility, puts the filter between the EQ and the utility.
TEST_F (FacesOnScreenTest, DraggingAFaceByItsHandleReordersTheChain)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    PeerMouse mouse { *peer };
    auto& handle = probe.dragHandle (0);
    auto& content = probe.content();
    const auto press = handle.getLocalBounds().getCentre();

    mouse.at (handle, press, false);
    mouse.at (handle, press, true);
    mouse.at (handle, press + juce::Point<int> (3, 0), true);
    mouse.at (handle, press + juce::Point<int> (2, 2), true); // 2.8 px: 3 once rounded
    EXPECT_FALSE (host.isDragAndDropActive()) << "a drag at 3 px";

    mouse.at (handle, press + juce::Point<int> (4, 0), true);
    EXPECT_TRUE (host.isDragAndDropActive()) << "no drag at 4 px";

    mouse.at (content, { 500, 100 }, true); // over the utility's face
    EXPECT_EQ (content.dropIndex, 2);

    // The pointer carries the filter's title row, held where the handle was grabbed.
    auto* picture = findDragPicture();
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getWidth(), 166);
    EXPECT_EQ (picture->getHeight(), 48);
    const auto grabbed = handle.getPosition() + press; // in the content, the face at 0, 0
    EXPECT_EQ (picture->getScreenPosition(), content.localPointToGlobal (juce::Point<int> (500, 100) - grabbed));
    const auto seen = picture->createComponentSnapshot (picture->getLocalBounds());
    EXPECT_EQ (seen.getPixelAt (83, 40), AppColours::background) << "not the face";
    mouse.at (content, { 500, 100 }, false);

    EXPECT_EQ (typesOf (sendChain (0)), (std::vector<int> { E, F, U, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (content.dropIndex, -1);
    EXPECT_EQ (probe.activeTypes(), (std::vector<int> { E, F, U }));
    EXPECT_TRUE (testenv::pumpUntil ([this] { return ! host.isDragAndDropActive(); }));

    // Released without reaching 4 px: no drag, nothing moves.
    auto& utilityHandle = probe.dragHandle (2);
    const auto utilityPress = utilityHandle.getLocalBounds().getCentre();
    mouse.at (utilityHandle, utilityPress, false);
    mouse.at (utilityHandle, utilityPress, true);
    mouse.at (utilityHandle, utilityPress - juce::Point<int> (0, 3), true);
    mouse.at (utilityHandle, utilityPress - juce::Point<int> (0, 3), false);
    EXPECT_FALSE (host.isDragAndDropActive());
    EXPECT_EQ (typesOf (sendChain (0)), (std::vector<int> { E, F, U, 0, 0, 0, 0, 0 }));
}

// A frequency typed and entered with Return is stored as typed; moving on to another field
// leaves it so, although the field shows it rounded.
TEST_F (FacesOnScreenTest, ATypedFrequencyStaysAsTypedWhenTheFieldIsLeft)
{
    auto& field = probe.eqFrequencyEditor (1, 2);
    int focusLosses = 0;
    field.onFocusLost = [inner = field.onFocusLost, &focusLosses]
    {
        inner();
        ++focusLosses;
    };

    panelwindow::clickAt (field);
    ASSERT_TRUE (testenv::pumpUntil ([&field] { return field.hasKeyboardFocus (true); }));
    ASSERT_EQ (testenv::xdotool ({ "key", "ctrl+a" }), 0);
    ASSERT_EQ (testenv::xdotool ({ "type", "1234" }), 0);
    ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    ASSERT_TRUE (testenv::pumpUntil ([this] { return sendChain (0).eqFrequency[1][2].load() == 1234.0f; }))
        << "stored " << sendChain (0).eqFrequency[1][2].load();
    EXPECT_EQ (field.getText(), "1.2k");

    panelwindow::clickAt (probe.eqFrequencyEditor (1, 4));
    ASSERT_TRUE (testenv::pumpUntil ([&focusLosses] { return focusLosses == 1; }));
    EXPECT_FLOAT_EQ (sendChain (0).eqFrequency[1][2].load(), 1234.0f);
    EXPECT_EQ (field.getText(), "1.2k");
    EXPECT_FLOAT_EQ (sendChain (0).eqFrequency[1][4].load(), 4200.0f);
}
