/*
 * Wraps JUCE's software renderer so each drawing call still reaches the image, after first passing
 * the shape's bounds and any stroke thickness through check. check counts the shape and records a
 * fault for a negative width, height or thickness, or for any value that is not finite. Glyph runs
 * are counted apart, and only their positions are checked. A test draws into this context, then
 * reads faults, shapes and glyphRuns.
 */
#pragma once

// A graphics context that draws with JUCE's software renderer and notes every shape it is
// handed that has a negative size or a coordinate that is not a finite number.
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <string>
#include <vector>

class CheckingContext final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using Base = juce::LowLevelGraphicsSoftwareRenderer;
    using RectF = juce::Rectangle<float>;

    explicit CheckingContext (const juce::Image& image) : Base (image) {}

    // Only grows. A single bad call can add one entry, or one per bad glyph position.
    std::vector<std::string> faults; // "what: the shape"
    // shapes counts check calls, and a line adds two. glyphRuns counts drawGlyphs calls.
    int shapes = 0, glyphRuns = 0;

    // The integer rectangle goes through the same float check as the others.
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        check ("fillRect", r.toFloat());
        Base::fillRect (r, replace);
    }
    void fillRect (const RectF& r) override
    {
        check ("fillRect", r);
        Base::fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            check ("fillRectList", r);
        Base::fillRectList (list);
    }
    // Checks the path's own bounds before t is applied, so a transform that moves a path off to
    // infinity goes unnoticed.
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        check ("fillPath", path.getBounds());
        Base::fillPath (path, t);
    }
    void strokePath (const juce::Path& path, const juce::PathStrokeType& type, const juce::AffineTransform& t) override
    {
        check ("strokePath", path.getBounds(), type.getStrokeThickness());
        Base::strokePath (path, type, t);
    }
    void drawRect (const RectF& r, float thickness) override
    {
        check ("drawRect", r, thickness);
        Base::drawRect (r, thickness);
    }
    void drawLine (const juce::Line<float>& line) override
    {
        // A plain line is checked as if it had a thickness of 1.
        checkLine ("drawLine", line, 1.0f);
        Base::drawLine (line);
    }
    void drawLineWithThickness (const juce::Line<float>& line, float thickness) override
    {
        checkLine ("drawLineWithThickness", line, thickness);
        Base::drawLineWithThickness (line, thickness);
    }
    void drawRoundedRectangle (const RectF& r, float corner, float thickness) override
    {
        check ("drawRoundedRectangle", r, thickness);
        Base::drawRoundedRectangle (r, corner, thickness);
    }
    void fillRoundedRectangle (const RectF& r, float corner) override
    {
        check ("fillRoundedRectangle", r);
        Base::fillRoundedRectangle (r, corner);
    }
    void drawEllipse (const RectF& r, float thickness) override
    {
        check ("drawEllipse", r, thickness);
        Base::drawEllipse (r, thickness);
    }
    void fillEllipse (const RectF& r) override
    {
        check ("fillEllipse", r);
        Base::fillEllipse (r);
    }
    // Only positions are checked here, and each one that is not finite adds its own fault.
    void drawGlyphs (juce::Span<const uint16_t> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& t) override
    {
        ++glyphRuns;
        for (const auto& p : positions)
            if (! std::isfinite (p.x) || ! std::isfinite (p.y))
                faults.push_back ("drawGlyphs: " + p.toString().toStdString());
        Base::drawGlyphs (glyphs, positions, t);
    }

private:
    void check (const char* what, RectF r, float thickness = 0.0f)
    {
        ++shapes;
        // Finiteness is tested apart, because a NaN width compares false with 0 and would pass the
        // sign tests below.
        const auto finite = std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth())
                         && std::isfinite (r.getHeight()) && std::isfinite (thickness);
        // A width of -2 on fillRect records "fillRect: " plus the rectangle, then " thickness
        // 0.000000".
        if (! finite || r.getWidth() < 0.0f || r.getHeight() < 0.0f || thickness < 0.0f)
            faults.push_back (std::string (what) + ": " + r.toString().toStdString() + " thickness " + std::to_string (thickness));
    }

    // Each end becomes a zero-size rectangle. The thickness is checked only with the start, and
    // shapes grows by two.
    void checkLine (const char* what, juce::Line<float> line, float thickness)
    {
        check (what, { line.getStartX(), line.getStartY(), 0.0f, 0.0f }, thickness);
        check (what, { line.getEndX(), line.getEndY(), 0.0f, 0.0f });
    }
};
