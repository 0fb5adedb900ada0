// SPDX-License-Identifier: MIT
// New capture files on Windows: CreateFileW with CREATE_NEW, and the handle.
#include "frontend/record/new_file.h"

#include <windows.h>

#include <utility>

namespace {

// A full disk reads the same on every system, so the message that names it is made once.
std::error_code errorOf(DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        return std::make_error_code(std::errc::no_space_on_device);
    return {int(code), std::system_category()};
}

std::error_code lastError() {
    return errorOf(GetLastError());
}

} // namespace

NewFile::~NewFile() {
    if (handle_ != nullptr)
        CloseHandle(handle_);
}

NewFile::NewFile(NewFile &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      size_(other.size_), disk_(other.disk_) {}

NewFile &NewFile::operator=(NewFile &&other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr)
            CloseHandle(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        size_ = other.size_;
        disk_ = other.disk_;
    }
    return *this;
}

Expected<NewFile, std::error_code> NewFile::create(const std::filesystem::path &path, Disk &disk) {
    // CREATE_NEW fails on any name that is there, a link included. DELETE lets a broken file
    // be removed through this handle, without its name.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return failure(std::make_error_code(std::errc::file_exists));
        return failure(errorOf(code));
    }
    NewFile file;
    file.handle_ = handle;
    file.path_ = path;
    file.disk_ = &disk;
    return file;
}

bool NewFile::isOpen() const {
    return handle_ != nullptr;
}

Expected<std::size_t, std::error_code> NewFile::writeSome(const void *data, std::size_t size) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
    DWORD written = 0;
    if (!WriteFile(handle_, data, chunk, &written, nullptr))
        return failure(lastError());
    if (written == 0)
        return failure(std::make_error_code(std::errc::io_error));
    return std::size_t(written);
}

Expected<void, std::error_code> NewFile::truncate(std::uint64_t size) {
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(size);
    if (!SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
        return failure(lastError());
    size_ = size;
    return {};
}

bool NewFile::deleted() const {
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(handle_, FileStandardInfo, &info, sizeof info) &&
           (info.DeletePending || info.NumberOfLinks == 0);
}

Expected<void, std::error_code> NewFile::close() {
    HANDLE handle = std::exchange(handle_, nullptr);
    if (!CloseHandle(handle))
        return failure(lastError());
    return {};
}

void NewFile::remove() {
    // A closed file cannot be told apart from one that took its name meanwhile: it stays.
    if (handle_ == nullptr)
        return;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(handle_, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(std::exchange(handle_, nullptr));
}
