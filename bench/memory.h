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
    // PSS of anonymous memory: what the tree itself allocates, whatever
    // else runs on the machine (PSS and private memory both count library
    // pages by how many other processes map them).
    int64_t anonKb = 0;
};

// Where one process's memory is, by kind of mapping (PSS, KiB). Anonymous
// mappings carry no names in this engine, so they are told apart by shape:
// glibc's arenas are 64 MiB-aligned, JIT code is executable, and V8's heaps,
// wasm memories and Blink's allocator reserve at random addresses below the
// kernel's mmap area.
struct MemoryParts {
    int64_t privateKb = 0;  // private clean + dirty, all mappings (USS)
    int64_t mallocKb = 0;   // [heap] and glibc's thread arenas
    int64_t jitKb = 0;      // executable anonymous: V8's JS and wasm code
    int64_t heapsKb = 0;    // V8 heaps, wasm memory, Blink's PartitionAlloc
    int64_t anonKb = 0;     // other anonymous: stacks, large mmapped blocks
    int64_t filesKb = 0;    // code and other files
    int64_t sharedKb = 0;   // shared memory: frames, tiles, X images
};

std::vector<pid_t> processTree(pid_t root);
TreeMemory treeMemory(pid_t root);
TreeMemory processMemory(pid_t pid);
MemoryParts memoryParts(pid_t pid);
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
