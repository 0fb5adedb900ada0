// SPDX-License-Identifier: MIT
// What new capture files do alike on every system: writing through the disk, in full.
#include "frontend/record/new_file.h"

Expected<std::size_t, std::error_code> Disk::write(NewFile &file, const void *data,
                                                   std::size_t size) {
    return file.writeSome(data, size);
}

Disk &Disk::real() {
    static Disk disk;
    return disk;
}

Expected<void, std::error_code> NewFile::write(const void *data, std::size_t size) {
    if (!isOpen())
        return failure(std::make_error_code(std::errc::bad_file_descriptor));
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const Expected<std::size_t, std::error_code> written = disk_->write(*this, bytes, size);
        if (!written)
            return failure(written.error());
        bytes += *written;
        size -= *written;
        size_ += *written;
    }
    return {};
}
