#pragma once
// Greedy codings kept for a while, by their input and the coder's settings. The versions a
// run writes often hand the greedy coder one picture several times over: a photograph's
// local-palette version and its global-palette trial give it the same indices, the exact
// version's plain candidate the same picture in another palette order. The greedy parse of
// an input depends only on which of its bytes are equal, not on the values themselves: an
// input that is another with its values renumbered one for one gets the same codes, but for
// the one-byte strings, whose codes are the values, renumbered the same way. So a coding is
// kept as its codes, and serves every renumbering of its input.
// Shared by the threads of one run: a thread asking for an input that another is coding at
// that moment waits for those codes rather than coding them a second time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class LzwReuse {
public:
    // Inputs below this are coded again: cheaper than comparing and keeping them.
    static constexpr size_t kLeast = 4096;
    // What the kept codings (inputs and codes) of all runs may hold together at most; a
    // run that needs room forgets its own oldest.
    static constexpr size_t kKeepBytes = size_t(48) << 20;

    // A code as put out: the code in bits 0-11, its width in bits 12-15.
    using Codes = std::shared_ptr<const std::vector<uint16_t>>;
    static uint16_t Word(int code, int width) { return uint16_t(code | width << 12); }

    // The codes of these n input bytes with this code size and clear policy, when kept (or
    // once the thread coding them now is done), for an input with its values renumbered:
    // Value turns the kept codes' values into this input's. Otherwise null; then, when
    // Claimed (the input is one to keep and others may wait for it), the caller gives its
    // codes to Keep or calls Drop.
    LzwReuse(const uint8_t* input, size_t n, int codeSize, int clear);
    ~LzwReuse();  // drops a claim neither kept nor dropped
    LzwReuse(const LzwReuse&) = delete;
    LzwReuse& operator=(const LzwReuse&) = delete;

    const Codes& Found() const { return found_; }
    bool Claimed() const { return claim_ != nullptr; }
    // The value of this input that stands where the kept input has `value`.
    uint8_t Value(int value) const { return value_[value]; }
    void Keep(const uint16_t* codes, size_t count);
    void Drop();

    // Forgets the codings kept in the calling thread's run so far (for tests).
    static void Clear();

    // Codings are shared only within one scope: the threads of one file's compression run.
    // The files of a batch that happen to hold the same pictures (copies in other folders)
    // each code their own, as they would one after the other. A thread outside any scope
    // neither keeps nor finds a coding (a save or a preview outside a run would otherwise
    // leave its codings in memory until later ones pushed them out).
    struct Store;  // one run's codings
    using Run = std::shared_ptr<Store>;
    // The run of the calling thread, for the helpers it starts; null outside any.
    static Run CurrentScope();
    // A new scope on this thread for as long as it lives; at its end the codings kept in
    // it are forgotten.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<Store> store_;
        Store* previous_;
    };
    // A helper thread working for a scope takes it on for as long as this lives (a run
    // that has ended by then keeps nothing for it).
    class OnThread {
    public:
        explicit OnThread(Run run);
        ~OnThread();
        OnThread(const OnThread&) = delete;
        OnThread& operator=(const OnThread&) = delete;

    private:
        Run store_;
        Store* previous_;
    };
    // Whether codings are kept and looked up at all (on unless turned off; benchmarks that
    // time the coder over the same input turn it off).
    static void Enable(bool on);

    struct Entry;  // one coding, kept or under way

private:
    Codes found_;
    std::shared_ptr<Entry> claim_;
    Run store_;  // where the claim is
    uint8_t value_[256] = {};
};
