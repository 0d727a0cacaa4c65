// The kept blocks of the workbook engine: a short list, smallest fitting block first.
#include "Recycling.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace xls::recycling {

namespace {

// Each large block carries its real size ahead of what the caller sees, so a kept block
// larger than a request can be told apart when it comes back.
constexpr size_t kHeader = 64;
constexpr size_t kMaxKept = 64u * 1024 * 1024;
constexpr size_t kMaxBlocks = 16;

struct Kept {
    char* base;
    size_t size; // usable bytes after the header
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::vector<Kept>& kept() {
    static std::vector<Kept> k;
    return k;
}

size_t& keptTotal() {
    static size_t t = 0;
    return t;
}

} // namespace

void* take(size_t bytes) {
    if (bytes < kMinBlock) return ::operator new(bytes);
    {
        std::lock_guard<std::mutex> g(lock());
        auto& k = kept();
        size_t best = k.size();
        for (size_t i = 0; i < k.size(); ++i)
            if (k[i].size >= bytes && k[i].size <= 4 * bytes &&
                (best == k.size() || k[i].size < k[best].size))
                best = i;
        if (best < k.size()) {
            char* base = k[best].base;
            keptTotal() -= k[best].size;
            k.erase(k.begin() + long(best));
            return base + kHeader;
        }
    }
    char* base = static_cast<char*>(std::malloc(bytes + kHeader));
    if (!base) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(base) = bytes;
    return base + kHeader;
}

void give(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < kMinBlock) {
        ::operator delete(p);
        return;
    }
    char* base = static_cast<char*>(p) - kHeader;
    const size_t size = *reinterpret_cast<size_t*>(base);
    {
        std::lock_guard<std::mutex> g(lock());
        auto& k = kept();
        if (keptTotal() + size <= kMaxKept && k.size() < kMaxBlocks) {
            k.push_back({base, size});
            keptTotal() += size;
            return;
        }
    }
    std::free(base);
}

size_t keptBytes() {
    std::lock_guard<std::mutex> g(lock());
    return keptTotal();
}

void release() {
    std::lock_guard<std::mutex> g(lock());
    for (const Kept& b : kept())
        std::free(b.base);
    kept().clear();
    keptTotal() = 0;
}

} // namespace xls::recycling
