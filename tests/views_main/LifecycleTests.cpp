/*
 * Checks that shutting the main component down stops the transport, can be called again with no
 * effect, and keeps audio from starting once it has run.
 */
#include "MainComponentRig.h"

#include <gtest/gtest.h>

TEST_F (MainComponentRig, ShutDownTwiceThenDestroyed)
{
    engine().startTransport();
    // A pending record mode, stored directly, is applied when the shutdown stops the transport.
    engine().tracks[1].pendingRecordMode.store (toInt (RecordMode::replace));

    main->prepareForShutdown();
    EXPECT_TRUE (main->isShuttingDown());
    EXPECT_FALSE (engine().isPlaying());
    EXPECT_EQ (engine().getRecordMode (1), RecordMode::replace) << "pending modes are applied on stop";

    engine().startTransport();
    main->prepareForShutdown();
    EXPECT_TRUE (engine().isPlaying()) << "the second call does nothing";

    engine().audioDeviceStopped();
    main.reset();
    // The fixture's destructor calls stop on main, so it needs a live component here.
    main = std::make_unique<MainComponent>(); // for the fixture's own ending
}

TEST_F (MainComponentRig, AudioNeverStartsAfterShutDown)
{
    main->prepareForShutdown();
    main->beginInitialiseAudio();

    auto& devices = main->getDeviceController().getDeviceManager();
    EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.createStateXml(), nullptr) << "no device was chosen";
}
