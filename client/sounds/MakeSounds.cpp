// Writes the game's sounds as WAV files into the folder given: make_sounds DIR. The build
// runs it and puts the files into the lobby program's resources.
#include "client/sounds/SoundSynth.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_sounds DIR\n", stderr);
        return 2;
    }
    for (const krachberg::TSound sound : krachberg::AllSounds) {
        const std::string path = std::string(argv[1]) + "/" + krachberg::soundName(sound) + ".wav";
        std::ofstream file(path, std::ios::binary);
        file << krachberg::waveFile(krachberg::synthesize(sound));
        if (!file) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
