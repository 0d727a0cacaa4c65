// Large working blocks of the workbook engine, kept after use for the next workbook of the run.
#pragma once

#include <cstddef>

namespace xls {

// Fills and saves ask for the same large blocks (cell tables, the text block, hash tables)
// report after report; a block handed back is kept (up to a bound) and given to the next
// request that fits, so it does not come back from the system as fresh pages to be zeroed.
namespace recycling {
constexpr size_t kMinBlock = 128 * 1024; // smaller requests go straight to the allocator
[[nodiscard]] void* take(size_t bytes);
void give(void* p, size_t bytes);
[[nodiscard]] size_t keptBytes(); // what is held now, for tests
void release();                   // hands every kept block back to the system
} // namespace recycling

template <typename T> struct Recycling {
    using value_type = T;
    Recycling() = default;
    template <typename U> Recycling(const Recycling<U>&) noexcept {}
    [[nodiscard]] T* allocate(size_t n) { return static_cast<T*>(recycling::take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { recycling::give(p, n * sizeof(T)); }
    template <typename U> bool operator==(const Recycling<U>&) const noexcept { return true; }
};

} // namespace xls
