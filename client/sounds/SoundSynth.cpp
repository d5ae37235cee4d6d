/*
 * Builds each sound as a buffer of doubles and turns it into the bytes of a WAV file. A synth
 * object starts as silence of a fixed length; tones and noise are added onto it, so layers may
 * overlap and their order matters only for rounding. Scaling, clipping and rounding to 16 bits
 * happen once, when the finished samples are taken out. The file writer then puts a 44-byte header
 * in front of them.
 */
#include "client/sounds/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace krachberg {

namespace {

// Below full scale, so that sounds played together do not clip at once.
constexpr double Loudness = 0.6;

// A fixed generator: the noise is the same in every build.
class TNoise {
public:
    double next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        m_state = m_state * 1664525U + 1013904223U;
        // The low bits of such a generator repeat quickly, so the lowest 8 are dropped. The
        // remaining 24 bits, divided by 2^23, give 0 up to just under 2, hence a result from -1 to
        // just below 1.
        return static_cast<double>(m_state >> 8) / static_cast<double>(1U << 23) - 1.0;
    }

private:
    std::uint32_t m_state = 0x4b72u;
};

class TSynth {
public:
    explicit TSynth(double seconds) : m_samples(static_cast<std::size_t>(seconds * SoundSampleRate), 0.0) {}

    // A sine tone from `start` for `length` seconds, sliding from one frequency to the other,
    // rising within `attack` and falling away exponentially with time constant `decay`.
    void tone(double start, double length, double fromHz, double toHz, double level, double attack, double decay)
    {
        // The phase is summed sample by sample, so the wave stays continuous while the frequency
        // slides.
        double phase = 0;
        forEach(start, length, [&](double t, double& sample) {
            const double hz = fromHz + (toHz - fromHz) * t / length;
            phase += 2 * std::numbers::pi * hz / SoundSampleRate;
            sample += level * envelope(t, attack, decay) * std::sin(phase);
        });
    }

    // Noise, smoothed by a one-pole low pass: the smaller `smoothing`, the deeper it sounds.
    void noise(double start, double length, double smoothing, double level, double attack, double decay)
    {
        // Each call starts a fresh generator, so every noise layer draws the same sequence.
        TNoise source;
        double low = 0;
        forEach(start, length, [&](double t, double& sample) {
            low += smoothing * (source.next() - low);
            sample += level * envelope(t, attack, decay) * low;
        });
    }

    std::vector<std::int16_t> samples() const
    {
        std::vector<std::int16_t> out;
        out.reserve(m_samples.size());
        // Clamping comes before the conversion, since a sum beyond the 16-bit range would not fit.
        // A sum of 2.0 becomes 1.2, is cut to 1.0 and gives 32767; 0.5 gives 9830.
        for (const double s : m_samples)
            out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(s * Loudness, -1.0, 1.0) * 32767)));
        return out;
    }

private:
    static double envelope(double t, double attack, double decay)
    {
        // An attack of 0 means full level at once and avoids dividing by zero. With an attack of
        // 0.002, the level at 0.001 s has risen halfway. The decay has to be above zero.
        const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        return rise * std::exp(-t / decay);
    }

    // Calls f with the time since the layer's own start, not the buffer's, and with the sample to
    // add to. Whatever reaches past the end of the buffer is cut off.
    template <typename F>
    void forEach(double start, double length, F f)
    {
        const auto first = static_cast<std::size_t>(start * SoundSampleRate);
        const auto count = static_cast<std::size_t>(length * SoundSampleRate);
        for (std::size_t i = 0; i < count && first + i < m_samples.size(); ++i)
            f(static_cast<double>(i) / SoundSampleRate, m_samples[first + i]);
    }

    std::vector<double> m_samples;
};

// Lowest byte first, whatever the machine's own order: 22050 is 0x5622 and goes out in four bytes
// as 22 56 00 00. At most 4 bytes can be asked for.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::vector<std::int16_t> synthesize(TSound sound)
{
    switch (sound) {
    case TSound::Shot: {
        TSynth s(0.25);
        s.noise(0, 0.25, 0.5, 0.9, 0.002, 0.04);
        s.tone(0, 0.2, 140, 60, 0.7, 0.003, 0.06);
        return s.samples();
    }
    case TSound::Explosion: {
        TSynth s(0.8);
        // Strong smoothing takes away much of the noise's amplitude, so a level above 1 still
        // leaves it moderate.
        s.noise(0, 0.8, 0.08, 1.6, 0.01, 0.22);
        s.tone(0, 0.6, 70, 35, 0.6, 0.01, 0.2);
        return s.samples();
    }
    case TSound::Hit: {
        TSynth s(0.4);
        for (const double hz : {523.0, 784.0, 1175.0})
            s.tone(0, 0.4, hz, hz * 0.98, 0.3, 0.002, 0.12);
        s.noise(0, 0.05, 0.7, 0.4, 0.001, 0.015);
        return s.samples();
    }
    case TSound::OwnTurn: {
        TSynth s(0.35);
        s.tone(0, 0.16, 660, 660, 0.5, 0.005, 0.08);
        // Starts 0.01 s before the first tone ends, so the two are added together there.
        s.tone(0.15, 0.2, 880, 880, 0.5, 0.005, 0.1);
        return s.samples();
    }
    case TSound::Tick: {
        TSynth s(0.04);
        s.tone(0, 0.04, 1600, 1600, 0.6, 0.001, 0.008);
        return s.samples();
    }
    case TSound::Chat: {
        TSynth s(0.09);
        s.tone(0, 0.09, 1200, 1500, 0.35, 0.004, 0.03);
        return s.samples();
    }
    case TSound::GameOver: {
        TSynth s(0.9);
        s.tone(0, 0.3, 523, 523, 0.5, 0.005, 0.15);
        s.tone(0.25, 0.3, 392, 392, 0.5, 0.005, 0.15);
        s.tone(0.5, 0.4, 262, 262, 0.5, 0.005, 0.2);
        return s.samples();
    }
    }
    // Reached only by a value that is none of the cases above; it gives no samples.
    return {};
}

std::string waveFile(const std::vector<std::int16_t>& samples)
{
    constexpr std::uint32_t BytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * BytesPerSample);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The size counts what follows this field: the other 36 header bytes and the data. For 882
    // samples that is 36 + 1764 = 1800.
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);             // format block size
    putLittleEndian(out, 1, 2);              // PCM
    putLittleEndian(out, 1, 2);              // mono
    putLittleEndian(out, SoundSampleRate, 4);
    putLittleEndian(out, SoundSampleRate * BytesPerSample, 4);
    putLittleEndian(out, BytesPerSample, 2); // block alignment
    putLittleEndian(out, 16, 2);             // bits per sample
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (const std::int16_t s : samples)
        putLittleEndian(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

} // namespace krachberg
