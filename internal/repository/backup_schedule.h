#pragma once
// The automatic copies while the program runs: one at start, then one per
// interval. The job runs on a thread of its own so that a large database
// never delays the first page; Stop() wakes the thread and waits for it, so
// a copy under way is finished (or never started) before the process ends.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orlix::repository {

class BackupRepository;

class AutoBackupSchedule {
public:
    using Job = std::function<void()>;
    AutoBackupSchedule(Job job, std::chrono::milliseconds interval);
    AutoBackupSchedule(const AutoBackupSchedule&) = delete;
    AutoBackupSchedule& operator=(const AutoBackupSchedule&) = delete;
    ~AutoBackupSchedule() { Stop(); }

    void Start();
    void Stop();

private:
    void Run();

    Job job_;
    std::chrono::milliseconds interval_;
    std::mutex mu_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

inline constexpr std::chrono::hours kAutoBackupInterval{24};

// One automatic copy when the settings have them on; the outcome goes to the
// log (the backup page shows the newest verified copy).
void RunAutomaticBackupIfOn(BackupRepository& repo);

}  // namespace orlix::repository
