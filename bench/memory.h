#pragma once
// Memory of a whole process tree (a process and all its descendants, so the
// player with its QtWebEngineProcess children), from /proc.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::bench {

struct TreeMemory {
    int processes = 0;
    int64_t pssKb = 0;
    int64_t rssKb = 0;
};

std::vector<pid_t> processTree(pid_t root);
TreeMemory treeMemory(pid_t root);
TreeMemory processMemory(pid_t pid);
// Chromium's --type= of a helper process ("zygote", "renderer", ...);
// empty for one without.
std::string processType(pid_t pid);

// Samples a tree on a thread of its own and keeps the highest sums seen, so
// a peak between two marks is not missed by the marks alone.
class PeakSampler {
public:
    PeakSampler(pid_t root, int intervalMs);
    ~PeakSampler();
    // The highest PSS and RSS since the last take, each on its own.
    TreeMemory take();

private:
    void loop();
    pid_t root_;
    int intervalMs_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    TreeMemory peak_;
    std::thread thread_;
};

}  // namespace tavrin::bench
