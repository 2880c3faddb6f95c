// The download rate of the last few seconds and the time left at that rate,
// for update-cli's terminal bar, as command-line downloaders show them.
#pragma once

#include <cstdint>
#include <string>

namespace updatecli {

// Samples kept; at the window's 100 ms tick they span 3.2 s.
constexpr int kRateSamples = 32;

// A rate needs samples at least this far apart.
constexpr uint32_t kMinRateSpanMs = 500;

// Samples closer than this to the newest one are passed over: the records of
// one tick arrive together and would fill the ring with a single moment.
constexpr uint32_t kMinSampleGapMs = 50;

class TransferRate {
public:
    // The bytes done at now_ms. Fewer bytes than before (a file started
    // over) begin the measure again.
    void Add(int64_t done_bytes, uint32_t now_ms);

    // Bytes per second over the kept samples; 0 while not yet known.
    double BytesPerSecond() const;

    // "12.3 MB/s 0:42 left" with total_bytes to do in all, "--" before a
    // rate is known; units of 1024.
    std::string Text(int64_t total_bytes) const;

private:
    int64_t bytes_[kRateSamples] = {};
    uint32_t ms_[kRateSamples] = {};
    int count_ = 0;  // samples kept
    int next_ = 0;   // slot of the next sample
};

}  // namespace updatecli
