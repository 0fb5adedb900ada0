// SPDX-License-Identifier: MIT
// The picture room's pages.
#include "frontend/shield/picture_room.h"

#include "simapi/led_count.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

std::size_t pageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? std::size_t(size) : 4096;
#endif
}

} // namespace

PictureRoom::PictureRoom() {
    const std::size_t page = pageSize();
    // The picture and at least a page past it, rounded up to whole pages, then the guard.
    size_ = (kLedCount + page + page - 1) / page * page;
    mapped_ = size_ + page;
#if defined(_WIN32)
    void *pages = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    if (pages)
        guarded_ = VirtualProtect(static_cast<char *>(pages) + size_, page, PAGE_NOACCESS, &old);
#else
    void *pages =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        pages = nullptr;
    if (pages)
        guarded_ = mprotect(static_cast<char *>(pages) + size_, page, PROT_NONE) == 0;
#endif
    if (!pages) {
        // No pages to be had: the room without its guard.
        mapped_ = 0;
        pages = ::operator new(size_);
    }
    data_ = static_cast<std::uint8_t *>(pages);
}

PictureRoom::~PictureRoom() {
    if (mapped_ == 0) {
        ::operator delete(data_);
        return;
    }
#if defined(_WIN32)
    VirtualFree(data_, 0, MEM_RELEASE);
#else
    munmap(data_, mapped_);
#endif
}
