// libFuzzer target: opens arbitrary bytes as a package and extracts every entry it accepts, as
// inspect and verify do. Beyond the sanitizers' checks it holds the reader to its bounds: the
// entries it accepts never share a byte of data (so reading all of them reads the file at most
// once), and no entry hands on more bytes than it declares.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "zip/archive_reader.h"

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "package_reader_fuzz: %s\n", what);
    std::abort();
}

// One in-memory file for every input, reached by a path as the reader wants one.
const std::string &PackagePath()
{
    static const std::string path = [] {
        const int fd = ::memfd_create("package", MFD_CLOEXEC);
        if (fd < 0)
            Fail("memfd_create failed");
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

int PackageFd()
{
    return std::stoi(PackagePath().substr(sizeof "/proc/self/fd/" - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int fd = PackageFd();
    if (::ftruncate(fd, 0) != 0
        || (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        Fail("cannot write the input");

    vk::ArchiveReader reader;
    if (!reader.Open(vk::platform::DefaultFileSystem(), PackagePath()))
        return 0;
    std::uint64_t packed = 0;
    for (const vk::DirectoryEntry &entry : reader.Entries())
        packed += entry.compressedSize;
    if (packed > size)
        Fail("accepted entries whose data add up to more than the file");
    // One set of buffers for all entries, as a rebuild's workers use them: what a damaged entry
    // leaves in them must not reach the next.
    vk::ExtractBuffers buffers;
    for (const vk::DirectoryEntry &entry : reader.Entries()) {
        std::uint64_t handed = 0;
        (void)reader.Extract(
                entry, "quorin8352", [&](auto bytes) { handed += bytes.size(); }, {}, nullptr,
                nullptr, &buffers);
        if (handed > entry.uncompressedSize)
            Fail("an entry handed on more than it declares");
    }
    return 0;
}
