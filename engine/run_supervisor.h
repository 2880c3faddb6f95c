// The policy that watches an update from its owner's side, written once for
// the window and update-cli: a first transfer failure restarts the run
// silently and the second is shown; a download that stops reporting restarts
// the run on the same address.
//
// Thread contract: the owner's thread only (the window's progress timer, or
// update-cli's loop); time comes from the Clock it is given, so tests set it.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace engine {

// A download whose last record was a progress record and that has written
// nothing for this long is restarted.
constexpr uint32_t kStallRestartMs = 45000;

class RunSupervisor {
public:
    explicit RunSupervisor(const platform::Clock& clock) : clock_(clock) {}

    // Every tick, before the records are read: the first tick starts the watch.
    void BeginTick();
    // A record was read; NoteHandled once it has been handled (its handling
    // may wait for the player, which is no stall of the run).
    void NoteRecord(uint8_t code) { last_record_code_ = code; }
    void NoteHandled() { last_record_time_ = clock_.TickMs(); }

    // A transfer failure (RecDownloadFailed): true when the run is to be
    // restarted without a word (odd failures), false when the failure is to
    // be shown (the count then starts again).
    bool RestartAfterFailure();

    // After a tick's records: true when the download stalled and the run is
    // to be restarted now; the watch then starts again.
    bool StallRestartDue();

    int32_t FailureCount() const { return failure_count_; }
    uint8_t LastRecordCode() const { return last_record_code_; }

private:
    const platform::Clock& clock_;
    int32_t failure_count_ = 0;
    bool watching_ = false;          // last_record_time_ holds a real time
    uint32_t last_record_time_ = 0;  // tick of the last record handled or restart
    uint8_t last_record_code_ = 0;
};

}  // namespace engine
