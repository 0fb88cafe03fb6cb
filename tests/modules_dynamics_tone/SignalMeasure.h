#pragma once

#include <cmath>
#include <complex>
#include <numbers>

namespace signal_measure
{
// Steady-state complex response of a per-sample processor to a sine of a whole number of Hz:
// the sine runs for settleSeconds, then one further second (a whole number of periods) is
// projected onto sin and cos. A processor whose output is g * sin(wn + phi) gives g * e^(j phi).
template <typename Processor>
std::complex<double> sineResponse (Processor&& process, int frequencyHz, int sampleRate,
                                   double settleSeconds = 1.0, double amplitude = 0.5)
{
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const long settle = std::lround (settleSeconds * sampleRate);

    for (long n = 0; n < settle; ++n)
        process ((float) (amplitude * std::sin (w * (double) n)));

    double inPhase = 0.0, quadrature = 0.0;
    for (long n = settle; n < settle + sampleRate; ++n)
    {
        const double phase = w * (double) n;
        const double y = process ((float) (amplitude * std::sin (phase)));
        inPhase += y * std::sin (phase);
        quadrature += y * std::cos (phase);
    }

    const double scale = 2.0 / (amplitude * sampleRate);
    return { inPhase * scale, quadrature * scale };
}

// e^(-j w) for a frequency in Hz at a sample rate.
inline std::complex<double> unitDelay (double frequencyHz, double sampleRate)
{
    return std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / sampleRate);
}
} // namespace signal_measure
