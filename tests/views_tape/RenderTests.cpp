// Renders the tape view at its start size to PNG files under build/renders/, to be looked
// at after a change to the drawing: four recorded lanes (a clipped one, armed ones, a
// pending mode, solo, mute, every monitor mode) with loop markers, stopped on a marker, and
// playing. The pixel tests check what carries meaning; these pictures show the rest.
#include "TapeViewRig.h"

TEST_F (TapeViewRig, RenderFourRecordedLanesForALook)
{
    buildRecordedScene();
    makeView();
    view->setSelectedTrack (1);
    view->timerCallback();
    testenv::saveRender (snapshot(), "tape-view-1072x630");

    moveTo (12 * samplesPerBeat());
    engine->setMetronomeEnabled (true);
    view->getZoomSlider().setValue (0.0);
    now += 0.033;
    view->timerCallback();
    testenv::saveRender (snapshot(), "tape-view-on-marker-zoomed-out");

    engine->setCountInEnabled (false);
    engine->startTransport();
    runBlock();
    view->setSelectedTrack (3);
    now += 0.033;
    view->timerCallback();
    testenv::saveRender (snapshot(), "tape-view-playing");

    makeView (1072, 300);
    view->timerCallback();
    testenv::saveRender (snapshot(), "tape-view-1072x300");
}
