// SPDX-License-Identifier: MIT
// What new capture files do alike on every system: writing through the disk, in full.
#include "record/new_file.h"

std::size_t Disk::write(NewFile &file, const void *data, std::size_t size, std::error_code &error) {
    return file.writeSome(data, size, error);
}

Disk &Disk::real() {
    static Disk disk;
    return disk;
}

bool NewFile::write(const void *data, std::size_t size, std::error_code &error) {
    if (!isOpen()) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const std::size_t written = disk_->write(*this, bytes, size, error);
        if (written == 0)
            return false;
        bytes += written;
        size -= written;
        size_ += written;
    }
    return true;
}
