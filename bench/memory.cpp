/*
 * Turns the text files under /proc into memory figures for one process or a whole tree. A tree is
 * found from a single pass over parent links, and the figures of its members are then summed. The
 * sampler repeats that on its own thread and shares its peak with the caller under a mutex.
 * Processes may exit between any two steps, so a file that can't be opened adds nothing and is no
 * error.
 */
#include "bench/memory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>

namespace tavrin::bench {

namespace {

// The parent of pid, from the field after the command name (which may hold
// spaces and parentheses, so it is skipped from its last ')').
pid_t parentOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // For "12 (a) b) S 7" the scan starts after the second ')' and reads state S and parent 7.
    const char* close = std::strrchr(buf, ')');
    int ppid = -1;
    char state = 0;
    if (!close || std::sscanf(close + 1, " %c %d", &state, &ppid) != 2)
        return -1;
    return ppid;
}

// Sums the "Rss:" and "Pss:" lines of one process; false when it is gone.
bool addRollup(pid_t pid, TreeMemory& sum)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return false;
    char line[256];
    // Set by an Rss line alone: the file may open and still yield nothing if the process ends
    // meanwhile.
    bool any = false;
    while (std::fgets(line, sizeof line, f)) {
        long long kb = 0;
        if (std::sscanf(line, "Rss: %lld kB", &kb) == 1) {
            sum.rssKb += kb;
            any = true;
        } else if (std::sscanf(line, "Pss: %lld kB", &kb) == 1) {
            sum.pssKb += kb;
        } else if (std::sscanf(line, "Pss_Anon: %lld kB", &kb) == 1) {
            sum.anonKb += kb;
        }
    }
    std::fclose(f);
    return any;
}

}  // namespace

MemoryParts memoryParts(pid_t pid)
{
    MemoryParts parts;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/smaps", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return parts;
    constexpr unsigned long long kArena = 64ull << 20;
    // The kernel's mmap area on x86-64 (where glibc and the libraries are).
    constexpr unsigned long long kMmapBase = 0x7f0000000000ull;
    // smaps gives each mapping a header line, then its details. The header picks the counter here,
    // and the Pss line that follows adds to it.
    int64_t* into = nullptr;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long from = 0, to = 0;
        char perms[8] = {};
        int nameAt = 0;
        // sscanf does not count %n, so a header gives 3, and nameAt stays 0 unless the scan got as
        // far as the name. A detail line fails at the hex range.
        if (std::sscanf(line, "%llx-%llx %7s %*s %*s %*s %n", &from, &to, perms, &nameAt) == 3 && nameAt > 0) {
            std::string name = line + nameAt;
            while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
                name.pop_back();
            // The order of the tests matters: shared memory has path-like names too, so it must be
            // picked out before the general file case. For unnamed mappings, one at 0x7f1234000000
            // of 132 KiB is 64 MiB-aligned and counts as malloc; one at 0x7f1234021000 is not, and
            // goes to anonKb.
            if (name == "[heap]")
                into = &parts.mallocKb;
            else if (name.rfind("/memfd:", 0) == 0 || name.rfind("/dev/shm", 0) == 0
                     || name.find("SYSV") != std::string::npos)
                into = &parts.sharedKb;
            else if (!name.empty() && name[0] != '[')
                into = &parts.filesKb;
            else if (!name.empty())
                into = &parts.anonKb;  // [stack], [vdso], ...
            else if (perms[2] == 'x')
                into = &parts.jitKb;
            else if (from >= kMmapBase && from % kArena == 0 && to - from <= kArena)
                into = &parts.mallocKb;
            else if (from < kMmapBase)
                into = &parts.heapsKb;
            else
                into = &parts.anonKb;
            continue;
        }
        long long kb = 0;
        // Private pages are summed whatever the mapping's kind, so privateKb overlaps the other
        // parts and must not be added to them.
        if (into && std::sscanf(line, "Pss: %lld kB", &kb) == 1)
            *into += kb;
        else if (std::sscanf(line, "Private_Clean: %lld kB", &kb) == 1
                 || std::sscanf(line, "Private_Dirty: %lld kB", &kb) == 1)
            parts.privateKb += kb;
    }
    std::fclose(f);
    return parts;
}

std::vector<pid_t> processTree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            // Leaves out entries that are not wholly a number, such as "self".
            if (pid <= 0 || *end)
                continue;
            const pid_t parent = parentOf(pid_t(pid));
            if (parent > 0)
                children.emplace(parent, pid_t(pid));
        }
        ::closedir(d);
    }
    std::vector<pid_t> tree{root};
    // The list grows while it is walked, hence an index and not an iterator, which push_back could
    // invalidate. If 10 has children 11 and 12, and 11 has 13, the result is 10, 11, 12, 13. The
    // root is listed even when it is gone.
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

TreeMemory treeMemory(pid_t root)
{
    TreeMemory sum;
    // Counts the processes that could be read, which may be fewer than the tree lists.
    for (pid_t pid : processTree(root))
        if (addRollup(pid, sum))
            ++sum.processes;
    return sum;
}

TreeMemory processMemory(pid_t pid)
{
    TreeMemory m;
    if (addRollup(pid, m))
        m.processes = 1;
    return m;
}

std::string processType(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return {};
    std::string all;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        all.append(buf, n);
    std::fclose(f);
    // Arguments are NUL-separated, or spaces where Chromium has rewritten
    // its process title.
    for (size_t at = all.find("--type="); at != std::string::npos; at = all.find("--type=", at + 1)) {
        if (at > 0 && all[at - 1] != '\0' && all[at - 1] != ' ')
            continue;
        // The explicit length 2 keeps the NUL in the set of separators. For "--type=renderer" and
        // a NUL, end is 15 and 15 - 0 - 7 = 8 characters are returned.
        const size_t end = all.find_first_of(std::string(" \0", 2), at);
        return all.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    }
    return {};
}

// The thread starts in the initializer list, so thread_ has to stay the last member declared:
// loop() uses the others at once.
PeakSampler::PeakSampler(pid_t root, int intervalMs) : root_(root), intervalMs_(intervalMs), thread_([this] { loop(); }) {}

PeakSampler::~PeakSampler()
{
    stop_ = true;
    // May wait for a running sample and one full sleep, as the flag is only tested between rounds.
    thread_.join();
}

TreeMemory PeakSampler::take()
{
    std::lock_guard lock(mutex_);
    const TreeMemory seen = peak_;
    peak_ = {};
    return seen;
}

void PeakSampler::loop()
{
    while (!stop_) {
        // Sampled outside the lock, so take() does not wait for the reading of /proc.
        const TreeMemory now = treeMemory(root_);
        {
            std::lock_guard lock(mutex_);
            // Samples of PSS 100, RSS 300 and PSS 120, RSS 280 leave 120 and 300, a pair that no
            // single moment had.
            if (now.pssKb > peak_.pssKb)
                peak_.pssKb = now.pssKb;
            if (now.rssKb > peak_.rssKb)
                peak_.rssKb = now.rssKb;
            if (now.processes > peak_.processes)
                peak_.processes = now.processes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs_));
    }
}

}  // namespace tavrin::bench
