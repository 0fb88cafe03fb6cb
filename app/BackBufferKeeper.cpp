/*
 * The main window's refresh attachment runs keepNewWindows, which drops entries whose handle no
 * longer matches a live peer, then attaches a PeerRefresh to each new peer; that listener flushes
 * the peer's pending repaints on each of its own refreshes. The map holds one listener per handle.
 */
#include "app/BackBufferKeeper.h"

namespace
{
bool isWindowOfAPeer (void* handle)
{
    for (int index = 0; index < juce::ComponentPeer::getNumPeers(); ++index)
        if (auto* peer = juce::ComponentPeer::getPeer (index); peer != nullptr && peer->getNativeHandle() == handle)
            return true;
    return false;
}
} // namespace

// Listens to one window's own display refresh: JUCE calls the listeners before it looks at how
// long the buffer has rested, and a paint, even of nothing, counts as a use.
struct BackBufferKeeper::PeerRefresh final : juce::ComponentPeer::VBlankListener
{
    explicit PeerRefresh (juce::ComponentPeer& p) : peer (p) { peer.addVBlankListener (this); }

    ~PeerRefresh() override
    {
        // Erased entries belong to gone peers: only a still-valid peer is called.
        if (juce::ComponentPeer::isValidPeer (&peer))
            peer.removeVBlankListener (this);
    }

    void onVBlank (double) override { peer.performAnyPendingRepaintsNow(); }

    juce::ComponentPeer& peer;
};

BackBufferKeeper::BackBufferKeeper (juce::Component& window)
    : refresh (&window, [this] { keepNewWindows(); })
{
}

BackBufferKeeper::~BackBufferKeeper() = default;

void BackBufferKeeper::makeFirstBuffer (juce::Component& window)
{
    if (auto* peer = window.getPeer())
    {
        // Marks one pixel dirty so the flush paints something.
        peer->repaint ({ 0, 0, 1, 1 });
        peer->performAnyPendingRepaintsNow();
    }
}

void BackBufferKeeper::keepNewWindows()
{
    // Pruned first: a stale entry under a reused handle would make contains skip the new window.
    for (auto entry = keptWindows.begin(); entry != keptWindows.end();)
        entry = isWindowOfAPeer (entry->first) ? std::next (entry) : keptWindows.erase (entry);

    for (int index = 0; index < juce::ComponentPeer::getNumPeers(); ++index)
        if (auto* peer = juce::ComponentPeer::getPeer (index))
            if (auto* handle = peer->getNativeHandle(); handle != nullptr && ! keptWindows.contains (handle))
                keptWindows.emplace (handle, std::make_unique<PeerRefresh> (*peer));
}
