// A file system that fails on cue, for tests: wraps a real one and fails the N-th call of a chosen
// kind with a chosen errno, without making that call (a failed close still closes). It can also
// make a source end early or look touched after its open. Safe to use from several threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vk::test {

enum class FsCall {
    OpenSource,
    Read, // of a source
    Info, // of a source
    CreateFile,
    CreateUnnamed,
    Write,
    Seek,
    Sync, // of a written file
    Link,
    Close, // of a written file
    Stat,
    ListFolder,
    Rename,
    Remove,
    SyncFolder,
};
inline constexpr std::size_t kFsCallKinds = 15;

[[nodiscard]] const char *FsCallName(FsCall call);

class FaultFileSystem final : public platform::FileSystem
{
public:
    explicit FaultFileSystem(platform::FileSystem &target = platform::DefaultFileSystem())
        : m_Target(target)
    {
    }

    // Fails the `nth` call of `call` (1 is the first one from now on) with `error`.
    void FailNth(FsCall call, std::size_t nth, int error);
    // Calls of the kind made so far, failed ones included.
    [[nodiscard]] std::size_t Count(FsCall call) const;
    // How many injected failures have been given out.
    [[nodiscard]] std::size_t FailuresGiven() const;

    // A source whose path ends in `suffix` gives at most `limit` bytes, then its end, while its
    // information still shows the full size: a file cut short while it is read.
    void CutSource(std::string suffix, std::uint64_t limit);
    // A source whose path ends in `suffix` shows a modification time one second later from its
    // second information read on: a file rewritten in place while it is read.
    void TouchSource(std::string suffix);
    // Runs `action` before the first read of each source whose path ends in `suffix`: the test
    // changes the real file while it is being packed.
    void BeforeFirstRead(std::string suffix, std::function<void()> action);

    platform::Status OpenSource(const std::string &path,
                                std::unique_ptr<platform::ReadableFile> *file) override;
    platform::Status CreateFile(const std::string &path, platform::CreateMode mode,
                                std::unique_ptr<platform::WritableFile> *file) override;
    platform::Status CreateUnnamed(const std::string &folder,
                                   std::unique_ptr<platform::WritableFile> *file) override;
    platform::Status Stat(const std::string &path, platform::PathStatus *status) override;
    platform::Status ListFolder(const std::string &path, std::vector<std::string> *names) override;
    platform::Status Rename(const std::string &from, const std::string &to) override;
    platform::Status Remove(const std::string &path) override;
    platform::Status SyncFolder(const std::string &path) override;

    // Counts the call and returns the failure due for it, if one is (used by the file objects).
    [[nodiscard]] platform::Status Check(FsCall call, platform::Operation operation,
                                         const std::string &path);

private:
    struct Fault
    {
        FsCall call;
        std::size_t nth; // counted over all calls of the kind
        int error;
    };

    platform::FileSystem &m_Target;
    mutable std::mutex m_Mutex;
    std::array<std::size_t, kFsCallKinds> m_Counts{};
    std::vector<Fault> m_Faults;
    std::size_t m_FailuresGiven = 0;
    std::vector<std::pair<std::string, std::uint64_t>> m_Cuts;
    std::vector<std::string> m_Touched;
    std::vector<std::pair<std::string, std::function<void()>>> m_BeforeRead;
};

} // namespace vk::test
