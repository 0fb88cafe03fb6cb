/*
 * Gives the application its look by setting JUCE colour IDs in the constructor and overriding the
 * drawing of alerts, popup menus and combo boxes. Every font passes through font(), which wraps
 * the stored typeface. createAlertWindow lets the base class build an alert, then copies the
 * look's colours onto it, restyles its child buttons and editors, and attaches an AlertSizeKeeper
 * that restores the alert's size when a resize arrives late. The tick-mark geometry is a static
 * method, so code outside the look can place marks where the menu draws them.
 */
#include "theme/AppLookAndFeel.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"
#include "theme/WidgetStyle.h"

#include <algorithm>

namespace
{
// Menu text is inset this far from both sides of an item; a tick mark sits in the right inset.
constexpr int menuTextInset = 12;
// Diameter in pixels of the dot drawn for a ticked menu item; getTickMarkArea centres it in the
// right inset.
constexpr float tickMarkDiameter = 5.0f;

// JUCE's X11 windows take the size the server reports at each configure event, and a
// window manager slow to apply a resize can report an earlier one (an alert's size before
// its margins were added): the buttons, placed for the full size, would lie below the
// edge. The alert asks for its own size again, a few times at most, in case a manager
// insists on a size of its own. Deletes itself with the alert.
class AlertSizeKeeper final : private juce::ComponentListener
{
public:
    // The keeper owns itself and no other code holds the pointer; it is freed in
    // componentBeingDeleted when the alert goes.
    static void attach (juce::Component& alert) { new AlertSizeKeeper (alert); }

private:
    // The size the alert has at the moment of attaching is the size every later request restores.
    explicit AlertSizeKeeper (juce::Component& alert) : size (alert.getWidth(), alert.getHeight())
    {
        alert.addComponentListener (this);
    }

    // Moves, resizes that already match, and any resize after five requests are ignored; e.g. a
    // 400x180 alert reported at 300x120 spends one request and queues setSize (400, 180).
    void componentMovedOrResized (juce::Component& alert, bool, bool wasResized) override
    {
        if (! wasResized || (alert.getWidth() == size.x && alert.getHeight() == size.y) || asksLeft == 0)
            return;
        --asksLeft;
        // Not from inside JUCE's handling of the configure event that brought the size.
        juce::MessageManager::callAsync ([safeAlert = juce::Component::SafePointer<juce::Component> (&alert), wanted = size]
        {
            // The alert can be destroyed before the queued call runs; the SafePointer is then null
            // and the call does nothing.
            if (safeAlert != nullptr)
                safeAlert->setSize (wanted.x, wanted.y);
        });
    }

    void componentBeingDeleted (juce::Component& alert) override
    {
        // Unregisters before deleting itself, so the alert keeps no pointer to the freed listener.
        alert.removeComponentListener (this);
        delete this;
    }

    const juce::Point<int> size;
    // Request budget: a window manager that keeps forcing its own size ends the back-and-forth
    // after five requests.
    int asksLeft = 5;
};

} // namespace

// Delegates to the typeface constructor with the shared embedded face, which is null if the font
// data could not be loaded.
AppLookAndFeel::AppLookAndFeel() : AppLookAndFeel (loadAppTypeface()) {}

// Colours set on the look itself are what components find through findColour unless they carry
// their own.
AppLookAndFeel::AppLookAndFeel (juce::Typeface::Ptr typeface) : appTypeface (std::move (typeface))
{
    setColour (juce::ComboBox::backgroundColourId, AppColours::background);
    setColour (juce::ComboBox::outlineColourId, AppColours::outline);
    setColour (juce::ComboBox::textColourId, AppColours::text);
    setColour (juce::ComboBox::arrowColourId, AppColours::text);
    setColour (juce::PopupMenu::backgroundColourId, AppColours::background);
    setColour (juce::PopupMenu::textColourId, AppColours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, AppColours::highlight);
    setColour (juce::PopupMenu::highlightedTextColourId, AppColours::text);
    setColour (juce::AlertWindow::backgroundColourId, AppColours::background);
    setColour (juce::AlertWindow::textColourId, AppColours::text);
    setColour (juce::AlertWindow::outlineColourId, AppColours::outline);
}

// Every text of this look goes through here, so a null face falls back and a bad height is raised
// to the minimum.
juce::Font AppLookAndFeel::font (float height) const
{
    return makeFontWithTypeface (appTypeface, height);
}

// Whatever family a font asks for, it is drawn in the application face when one loaded; only a
// null face defers to the base class.
juce::Typeface::Ptr AppLookAndFeel::getTypefaceForFont (const juce::Font& requested)
{
    if (appTypeface != nullptr)
        return appTypeface;
    return LookAndFeel_V4::getTypefaceForFont (requested);
}

//==============================================================================
juce::AlertWindow* AppLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    // The base class creates the buttons and any text editors as children; the loop below restyles
    // them afterwards.
    auto* alert = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                     numButtons, associatedComponent);

    // Attached at the alert's current, fully laid-out size, which is the size it will ask for
    // again.
    AlertSizeKeeper::attach (*alert);

    // Copied onto the alert, so drawAlertBox's lookups on the alert find the look's colours
    // directly.
    for (auto id : { juce::AlertWindow::backgroundColourId, juce::AlertWindow::textColourId,
                     juce::AlertWindow::outlineColourId })
        alert->setColour (id, findColour (id));

    // Only direct children are visited: buttons take the solid black-and-white style, and editors
    // centre their text with no indents or scrollbars.
    for (auto* child : alert->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            WidgetStyle::solidButton (*button, AppColours::background, AppColours::text);
        }
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
        {
            editor->setJustification (juce::Justification::centred);
            editor->setIndents (0, 0);
            editor->setScrollbarsShown (false);
        }
    }
    return alert;
}

void AppLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    // No icon, whatever the alert's type: the text says it.
    constexpr float corner = 10.0f;
    // e.g. a 400x180 alert gets a box at (0.5, 0.5) sized 399x179, keeping the 1 px rounded
    // outline on whole pixels.
    const auto box = ThemePainting::halfPixelInset (alert);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (box, corner);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (box, corner, 1.0f);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());
}

int AppLookAndFeel::getAlertWindowButtonHeight() { return 24; }
juce::Font AppLookAndFeel::getAlertWindowTitleFont() { return font (22.0f); }
juce::Font AppLookAndFeel::getAlertWindowMessageFont() { return font (16.0f); }
juce::Font AppLookAndFeel::getAlertWindowFont() { return font (16.0f); }

//==============================================================================
void AppLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The outline uses the fixed outline colour rather than a colour ID, so changing PopupMenu
    // colours does not affect it.
    const auto box = ThemePainting::halfPixelInset ({ width, height });
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (box);
    g.setColour (AppColours::outline);
    g.drawRect (box, 1.0f);
}

juce::Rectangle<float> AppLookAndFeel::getTickMarkArea (juce::Rectangle<int> itemArea)
{
    // For an item spanning x 0..200 and y 40..64, the centre is (200 - 6 - 1, 52) = (193, 52),
    // giving a 5 px square at (190.5, 49.5); an odd height rounds the centre down.
    const auto centreX = (float) itemArea.getRight() - (float) menuTextInset * 0.5f - 1.0f;
    const auto centreY = (float) (itemArea.getY() + itemArea.getHeight() / 2);
    return juce::Rectangle<float> (tickMarkDiameter, tickMarkDiameter).withCentre ({ centreX, centreY });
}

void AppLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String&, const juce::Drawable*,
                                        const juce::Colour* textColour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto centreY = (float) (y + h / 2);

    // A separator draws only a line inset 8 px at each side, with no text, tick or arrow.
    if (isSeparator)
    {
        g.setColour (AppColours::highlight);
        g.drawLine ((float) (x + 8), centreY, (float) (x + w - 8), centreY, 1.0f);
        return;
    }

    // Inactive items get no highlight box under the mouse; std::max keeps the inset box's size
    // non-negative on very small items.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (juce::Rectangle<float> ((float) (x + 4), (float) (y + 1), (float) std::max (0, w - 8),
                                            (float) std::max (0, h - 2)));
    }

    // A caller's colour wins over the colour IDs; an inactive item keeps its RGB but replaces its
    // alpha with the fixed inactive alpha.
    auto colour = textColour != nullptr ? *textColour
                                        : findColour (isHighlighted ? juce::PopupMenu::highlightedTextColourId
                                                                    : juce::PopupMenu::textColourId);
    if (! isActive)
        colour = colour.withAlpha (AppColours::inactiveTextAlpha);

    g.setColour (colour);
    g.setFont (font (14.0f));
    // Text is kept between the two 12 px insets and ends in an ellipsis if too long, so it never
    // runs under the tick dot.
    g.drawText (text,
                juce::Rectangle<float> ((float) (x + menuTextInset), (float) y,
                                        (float) std::max (0, w - 2 * menuTextInset), (float) std::max (0, h)),
                juce::Justification::centredLeft, true);

    // The dot takes the text colour set above, so it dims along with inactive text.
    if (isTicked)
        g.fillEllipse (getTickMarkArea (area));

    // The chevron runs from 14 to 9.5 px inside the right edge, ending where a tick dot would
    // begin.
    if (hasSubMenu)
    {
        juce::Path arrow;
        arrow.startNewSubPath ((float) (x + w) - 14.0f, centreY - 4.0f);
        arrow.lineTo ((float) (x + w) - 9.5f, centreY);
        arrow.lineTo ((float) (x + w) - 14.0f, centreY + 4.0f);
        g.strokePath (arrow, ThemePainting::roundStroke (1.4f));
    }
}

juce::Font AppLookAndFeel::getPopupMenuFont() { return font (13.0f); }

//==============================================================================
void AppLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    // The pressed state and the button bounds are ignored: the whole box is filled and outlined,
    // and a chevron is drawn 12 to 20 px from the right.
    const auto bounds = ThemePainting::halfPixelInset ({ width, height });
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (bounds);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (bounds, 1.0f);

    const auto w = (float) width, halfHeight = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (w - 20.0f, halfHeight - 2.0f);
    arrow.lineTo (w - 16.0f, halfHeight + 2.5f);
    arrow.lineTo (w - 12.0f, halfHeight - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, ThemePainting::roundStroke (1.6f));
}

juce::Font AppLookAndFeel::getComboBoxFont (juce::ComboBox&) { return font (14.0f); }

void AppLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 12 px on the left, 22 px on the right for the arrow and 1 px top and bottom; e.g. a
    // 150x28 box gets a 116x26 label at (12, 1).
    label.setBounds (12, 1, box.getWidth() - 34, box.getHeight() - 2);
    label.setFont (font (14.0f));
}
