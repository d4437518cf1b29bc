#pragma once
// Plays wave sounds on a worker thread of its own, so the caller never waits for the sound
// device. Without a usable sound device the sounds are dropped without a word.

#include <QByteArray>

class SoundPlayer {
public:
    // The one player of the program.
    static SoundPlayer& Instance();

    // Queues a RIFF WAVE file for playing and returns at once; invalid data plays nothing.
    void Play(const QByteArray& wave);

    // Plays a parsed wave on the named ALSA device and waits until it has been played; false
    // when the device cannot be opened or refuses the format. The worker's step, open to tests.
    static bool PlayOn(const char* device, const QByteArray& wave);

    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

private:
    SoundPlayer();
    ~SoundPlayer();

    struct State;
    State* state_;
};
