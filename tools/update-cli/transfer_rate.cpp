// A ring of (bytes, time) samples and the rate between its oldest and newest.
#include "tools/update-cli/transfer_rate.h"

#include <cstdio>

namespace updatecli {

namespace {

constexpr double kKiB = 1024.0;

// Picks the largest unit the rate reaches, in steps of 1024. For example, 1,572,864 B/s prints
// "1.5 MB/s" with one decimal, 2,048 B/s prints "2 KB/s" and 900 B/s prints "900 B/s".
std::string RateText(double per_second) {
    char text[32];
    if (per_second >= kKiB * kKiB) {
        std::snprintf(text, sizeof text, "%.1f MB/s", per_second / (kKiB * kKiB));
    } else if (per_second >= kKiB) {
        std::snprintf(text, sizeof text, "%.0f KB/s", per_second / kKiB);
    } else {
        std::snprintf(text, sizeof text, "%.0f B/s", per_second);
    }
    return text;
}

// h:mm:ss, or m:ss under an hour; "99:59:59+" past that.
std::string TimeText(double seconds) {
    // 359,999 seconds is the last time that h:mm:ss can show with two hour digits.
    constexpr double kMaxSeconds = 99 * 3600 + 59 * 60 + 59;
    if (seconds > kMaxSeconds) return "99:59:59+";
    // Rounds to the nearest whole second. For example, 41.6 s becomes 42 and prints "0:42", and
    // 3,725 s prints "1:02:05".
    const long total = static_cast<long>(seconds + 0.5);
    char text[48];  // room for any long, though total stays below 360,000
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

// Compares each sample with the newest one kept. Fewer bytes clears the ring, so this sample
// starts a fresh measure. A sample under kMinSampleGapMs after the newest is dropped. The unsigned
// difference keeps that gap right across a tick wrap.
void TransferRate::Add(int64_t done_bytes, uint32_t now_ms) {
    if (count_ > 0) {
        const int newest = (next_ + kRateSamples - 1) % kRateSamples;
        if (done_bytes < bytes_[newest]) {
            count_ = 0;
        } else if (now_ms - ms_[newest] < kMinSampleGapMs) {
            return;
        }
    }
    bytes_[next_] = done_bytes;
    ms_[next_] = now_ms;
    // next_ wraps around, so once 32 samples are kept each new one overwrites the oldest, while
    // count_ stops at kRateSamples.
    next_ = (next_ + 1) % kRateSamples;
    if (count_ < kRateSamples) ++count_;
}

double TransferRate::BytesPerSecond() const {
    if (count_ < 2) return 0;
    const int newest = (next_ + kRateSamples - 1) % kRateSamples;
    // The oldest sample is count_ slots behind next_. With next_ 3 and count_ 32 it is slot 3, the
    // next one to be overwritten; with next_ 5 and count_ 5 it is slot 0.
    const int oldest = (next_ + kRateSamples - count_) % kRateSamples;
    const uint32_t span = ms_[newest] - ms_[oldest];
    // Under half a second of span the rate counts as unknown, and Text shows "--".
    if (span < kMinRateSpanMs) return 0;
    // For example, 1,000,000 bytes over a span of 2,000 ms gives 500,000 B/s.
    return static_cast<double>(bytes_[newest] - bytes_[oldest]) * 1000.0 / span;
}

std::string TransferRate::Text(int64_t total_bytes) const {
    const double rate = BytesPerSecond();
    if (rate <= 0) return "--";
    const int newest = (next_ + kRateSamples - 1) % kRateSamples;
    // More bytes done than total_bytes gives no negative time: left is held at 0, which prints
    // "0:00".
    int64_t left = total_bytes - bytes_[newest];
    if (left < 0) left = 0;
    return RateText(rate) + " " + TimeText(static_cast<double>(left) / rate) + " left";
}

}  // namespace updatecli
