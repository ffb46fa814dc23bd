/*
 * Runs a job on one background thread, at once and then after each pause, until a stop flag
 * guarded by mu_ ends the loop.
 */
#include "internal/repository/backup_schedule.h"

#include "internal/core/log.h"
#include "internal/repository/backup_repository.h"

namespace orlix::repository {

AutoBackupSchedule::AutoBackupSchedule(Job job, std::chrono::milliseconds interval)
    : job_(std::move(job)), interval_(interval) {}

void AutoBackupSchedule::Start() {
    std::lock_guard lock(mu_);
    if (thread_.joinable()) return;
    // Clears the flag left by an earlier Stop, or the new loop would end before its first job.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void AutoBackupSchedule::Stop() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joins with mu_ released, since Run must retake it to see the flag; a job that calls Stop
    // skips joining its own thread.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void AutoBackupSchedule::Run() {
    std::unique_lock lock(mu_);
    while (!stopping_) {
        lock.unlock();
        job_();
        lock.lock();
        // The pause counts from the job's end: a 10-minute job with a 24-hour interval starts
        // every 24 h 10 min. The predicate catches a stop set during the job, whose notify found
        // nobody waiting.
        wake_.wait_for(lock, interval_, [&] { return stopping_; });
    }
}

void RunAutomaticBackupIfOn(BackupRepository& repo) {
    // Settings that cannot be read make the copy anyway: one copy too many
    // costs disk space, one missing may cost the user's data.
    if (auto settings = repo.GetAutoBackupSettings(); settings && !settings->Ativo) return;
    auto made = repo.CreateAutomaticBackup();
    if (made)
        log::Printf("Cópia automática verificada: {}", made->Nome);
    else
        log::Printf("Cópia automática não feita: {}", made.error().message);
}

}  // namespace orlix::repository
