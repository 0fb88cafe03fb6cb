#pragma once

// Names one of the engine's effect chains: a track's PRE-TAPE chain or a send's chain.
// A plain value, free to copy and compare; the engine checks the index where it is used
// (a track outside 0..3 or a send outside 0..2 names no chain).
struct ChainHandle
{
    enum class Kind
    {
        track,
        send
    };

    Kind kind = Kind::track;
    int index = 0;

    static constexpr ChainHandle track (int number) noexcept { return { Kind::track, number }; }
    static constexpr ChainHandle send (int number) noexcept { return { Kind::send, number }; }

    constexpr bool isTrack() const noexcept { return kind == Kind::track; }

    friend constexpr bool operator== (ChainHandle, ChainHandle) noexcept = default;
};
