/*
 * Parses wave bytes and writes their samples to an ALSA device, either directly for a caller that
 * waits or through a queue emptied by one worker thread. The mutex guards the queue and the stop
 * flag, and the condition variable wakes the worker when either changes. The worker starts with
 * the first playable sound and is joined when the player is destroyed.
 */
#include "resources/sound_player.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <alsa/asoundlib.h>

#include "resources/wave_file.h"

namespace {

// ALSA reports a missing card on stderr; a program without sound is not an error here.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool PlayNow(const char* device, const WaveFile& w)
{
    snd_lib_error_set_handler(QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a device held by someone else is skipped, not waited for.
    if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        snd_config_update_free_global(); // ALSA keeps its parsed configuration otherwise
        return false;
    }
    // Blocking is wanted from here on, so that each write waits for room in the device's buffer.
    snd_pcm_nonblock(pcm, 0);
    bool played = false;
    const snd_pcm_format_t format = w.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(w.channels),
                           unsigned(w.sampleRate), 1, 200000) == 0) {
        // One frame holds a sample for each channel: 16-bit stereo takes 4 bytes. Leftover bytes
        // that make no full frame are not played.
        const int frameBytes = w.channels * w.bitsPerSample / 8;
        const char* data = w.samples.constData();
        snd_pcm_uframes_t left = snd_pcm_uframes_t(w.samples.size() / frameBytes);
        while (left > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, left);
            // After a successful recovery n is 0, so nothing advances and the same frames are
            // written again.
            if (n < 0) n = snd_pcm_recover(pcm, int(n), 1);
            if (n < 0) break;
            data += n * frameBytes;
            left -= snd_pcm_uframes_t(n);
        }
        snd_pcm_drain(pcm);
        played = left == 0;
    }
    snd_pcm_close(pcm);
    snd_config_update_free_global();
    return played;
}

bool Playable(const WaveFile& w) { return w.valid && w.format == 1 && !w.samples.isEmpty(); }

} // namespace

struct SoundPlayer::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<WaveFile> queue;
    bool stopping = false;
    std::thread worker;

    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // Testing the condition under the lock means a wake-up sent before the wait began is
            // not lost.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            WaveFile w = std::move(queue.front());
            queue.pop_front();
            // Playing happens unlocked, so Play() and the destructor need not wait for the sound
            // to end.
            lock.unlock();
            PlayNow("default", w);
            lock.lock();
        }
    }
};

SoundPlayer& SoundPlayer::Instance()
{
    static SoundPlayer player;
    return player;
}

SoundPlayer::SoundPlayer() : state_(new State) {}

SoundPlayer::~SoundPlayer()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->queue.clear();
    }
    state_->wake.notify_all();
    // A sound already being played finishes first. The state may be deleted only after this, as
    // the worker still uses it.
    if (state_->worker.joinable()) state_->worker.join();
    delete state_;
}

void SoundPlayer::Play(const QByteArray& wave)
{
    WaveFile w = WaveFile::Parse(wave);
    if (!Playable(w)) return;
    std::lock_guard lock(state_->mutex);
    // Sounds mark moments; ones that pile up behind a slow device are stale and dropped.
    if (state_->queue.size() >= 2) return;
    state_->queue.push_back(std::move(w));
    // The new thread blocks on the mutex until this call returns, then finds the queued sound.
    if (!state_->worker.joinable()) state_->worker = std::thread([s = state_] { s->Run(); });
    state_->wake.notify_one();
}

bool SoundPlayer::PlayOn(const char* device, const QByteArray& wave)
{
    const WaveFile w = WaveFile::Parse(wave);
    return Playable(w) && PlayNow(device, w);
}
