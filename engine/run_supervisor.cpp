// Silent retry of the first transfer failure and the stall watchdog.
#include "engine/run_supervisor.h"

#include "engine/status_channel.h"

namespace engine {

void RunSupervisor::BeginTick() {
    if (watching_) return;
    watching_ = true;
    last_record_time_ = clock_.TickMs();
}

bool RunSupervisor::RestartAfterFailure() {
    ++failure_count_;
    if (failure_count_ % 2 == 1) return true;
    failure_count_ = 0;
    return false;
}

bool RunSupervisor::StallRestartDue() {
    if (last_record_code_ != RecProgress || clock_.TickMs() - last_record_time_ < kStallRestartMs) {
        return false;
    }
    last_record_time_ = clock_.TickMs();
    last_record_code_ = 0;
    return true;
}

}  // namespace engine
