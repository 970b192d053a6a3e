/*
 * Wraps another file system and makes chosen calls fail on purpose. Every call on it, and on the
 * files it opens or creates, first passes through Check. Check counts calls of each kind and
 * returns a failure when a count meets a fault set by FailNth. Files opened for reading can also
 * be cut short, run an action before their first read, or report a later modification time, each
 * chosen by a path suffix. Counts, faults and settings share one mutex, and the suffix settings
 * are read at open, so they reach only files opened afterwards.
 */
#include "support/fault_file_system.h"

#include <algorithm>
#include <utility>

namespace vk::test {
namespace {

using platform::Operation;
using platform::Status;

bool EndsWith(const std::string &text, const std::string &suffix)
{
    // The size check keeps the compare offset from going below zero; an empty suffix matches every
    // path.
    return text.size() >= suffix.size()
            && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class FaultReadableFile final : public platform::ReadableFile
{
public:
    FaultReadableFile(FaultFileSystem &owner, std::unique_ptr<platform::ReadableFile> inner,
                      std::string path, std::uint64_t limit, bool touched,
                      std::function<void()> beforeRead)
        : m_Owner(owner),
          m_Inner(std::move(inner)),
          m_Path(std::move(path)),
          m_Limit(limit),
          m_Left(limit),
          m_Touched(touched),
          m_BeforeRead(std::move(beforeRead))
    {
    }

    Status Read(void *buffer, std::size_t size, std::size_t *count) override
    {
        *count = 0;
        // The check comes before anything else, so a failed Read is still counted.
        if (Status s = m_Owner.Check(FsCall::Read, Operation::Read, m_Path); !s.ok())
            return s;
        if (m_BeforeRead)
            std::exchange(m_BeforeRead, nullptr)();
        // m_Left falls with each read, and once it is zero a read succeeds with count 0, which
        // looks like the end of the file. For example, a limit of 10 read 8 at a time gives 8,
        // then 2, then 0.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_Left));
        if (size == 0)
            return Status::Ok();
        Status s = m_Inner->Read(buffer, size, count);
        m_Left -= *count;
        return s;
    }

    // Counted, failed and cut short as a Read.
    Status ReadAt(std::uint64_t offset, void *buffer, std::size_t size, std::size_t *count) override
    {
        *count = 0;
        if (Status s = m_Owner.Check(FsCall::Read, Operation::Read, m_Path); !s.ok())
            return s;
        if (m_BeforeRead)
            std::exchange(m_BeforeRead, nullptr)();
        // ReadAt treats the limit as an end offset and leaves m_Left alone: a read at or past the
        // limit gives nothing, and one that crosses it stops at the limit.
        if (offset >= m_Limit)
            return Status::Ok();
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_Limit - offset));
        return m_Inner->ReadAt(offset, buffer, size, count);
    }

    Status Info(platform::FileInfo *info) override
    {
        if (Status s = m_Owner.Check(FsCall::Info, Operation::Stat, m_Path); !s.ok())
            return s;
        Status s = m_Inner->Info(info);
        // For a touched file the first successful Info reports the real time, and each later one
        // adds 10000000 to it. A caller that compares times before and after reading therefore
        // sees the file change.
        if (s.ok() && m_Touched && m_InfoCalls++ > 0)
            info->modificationTime += 10000000;
        return s;
    }

private:
    FaultFileSystem &m_Owner;
    std::unique_ptr<platform::ReadableFile> m_Inner;
    std::string m_Path;
    std::uint64_t m_Limit;
    std::uint64_t m_Left;
    bool m_Touched;
    std::function<void()> m_BeforeRead;
    int m_InfoCalls = 0;
};

class FaultWritableFile final : public platform::WritableFile
{
public:
    FaultWritableFile(FaultFileSystem &owner, std::unique_ptr<platform::WritableFile> inner,
                      std::string path)
        : m_Owner(owner), m_Inner(std::move(inner)), m_Path(std::move(path))
    {
    }

    Status Write(const void *bytes, std::size_t count, std::size_t *written) override
    {
        *written = 0;
        if (Status s = m_Owner.Check(FsCall::Write, Operation::Write, m_Path); !s.ok())
            return s;
        return m_Inner->Write(bytes, count, written);
    }
    Status Seek(std::uint64_t offset) override
    {
        if (Status s = m_Owner.Check(FsCall::Seek, Operation::Seek, m_Path); !s.ok())
            return s;
        return m_Inner->Seek(offset);
    }
    Status Sync() override
    {
        if (Status s = m_Owner.Check(FsCall::Sync, Operation::Sync, m_Path); !s.ok())
            return s;
        return m_Inner->Sync();
    }
    Status Link(const std::string &path) override
    {
        // A failure here names the link's new path, not the file's.
        if (Status s = m_Owner.Check(FsCall::Link, Operation::Link, path); !s.ok())
            return s;
        return m_Inner->Link(path);
    }
    Status Close() override
    {
        Status real = m_Inner->Close(); // a failed close releases the file all the same
        // An injected failure replaces the real close result but comes after the real close.
        if (Status s = m_Owner.Check(FsCall::Close, Operation::Close, m_Path); !s.ok())
            return s;
        return real;
    }
    platform::FileIdentity Identity() const override { return m_Inner->Identity(); }

private:
    FaultFileSystem &m_Owner;
    std::unique_ptr<platform::WritableFile> m_Inner;
    std::string m_Path;
};

} // namespace

const char *FsCallName(FsCall call)
{
    // Indexed by the FsCall value, so the names must keep the enumerators' order.
    static constexpr const char *kNames[kFsCallKinds] = {
            "OpenSource", "Read",       "Info",   "CreateFile", "CreateUnnamed",
            "Write",      "Seek",       "Sync",   "Link",       "Close",
            "Stat",       "ListFolder", "Rename", "Remove",     "SyncFolder",
    };
    return kNames[static_cast<std::size_t>(call)];
}

void FaultFileSystem::FailNth(FsCall call, std::size_t nth, int error)
{
    std::lock_guard lock(m_Mutex);
    // nth counts from now: FailNth(Read, 1) fails the next Read. The stored number never moves, so
    // each fault fires at most once.
    m_Faults.push_back({call, m_Counts[static_cast<std::size_t>(call)] + nth, error});
}

std::size_t FaultFileSystem::Count(FsCall call) const
{
    std::lock_guard lock(m_Mutex);
    return m_Counts[static_cast<std::size_t>(call)];
}

std::size_t FaultFileSystem::FailuresGiven() const
{
    std::lock_guard lock(m_Mutex);
    return m_FailuresGiven;
}

void FaultFileSystem::CutSource(std::string suffix, std::uint64_t limit)
{
    std::lock_guard lock(m_Mutex);
    m_Cuts.emplace_back(std::move(suffix), limit);
}

void FaultFileSystem::BeforeFirstRead(std::string suffix, std::function<void()> action)
{
    std::lock_guard lock(m_Mutex);
    m_BeforeRead.emplace_back(std::move(suffix), std::move(action));
}

void FaultFileSystem::TouchSource(std::string suffix)
{
    std::lock_guard lock(m_Mutex);
    m_Touched.push_back(std::move(suffix));
}

Status FaultFileSystem::Check(FsCall call, Operation operation, const std::string &path)
{
    std::lock_guard lock(m_Mutex);
    // Every call is counted, whether it fails or not; the first fault matching the new count
    // decides the error.
    const std::size_t n = ++m_Counts[static_cast<std::size_t>(call)];
    for (const Fault &fault : m_Faults) {
        if (fault.call == call && fault.nth == n) {
            ++m_FailuresGiven;
            return Status::Failure(operation, fault.error, path);
        }
    }
    return Status::Ok();
}

Status FaultFileSystem::OpenSource(const std::string &path,
                                   std::unique_ptr<platform::ReadableFile> *file)
{
    // Injected failures come before the real open, so the target is never touched by a call that
    // fails here.
    if (Status s = Check(FsCall::OpenSource, Operation::Open, path); !s.ok())
        return s;
    std::unique_ptr<platform::ReadableFile> inner;
    if (Status s = m_Target.OpenSource(path, &inner); !s.ok())
        return s;
    // UINT64_MAX means the file is not cut. Where several suffixes match, the smallest cut
    // applies, any matching touch marks the file, and the last matching action wins.
    std::uint64_t limit = UINT64_MAX;
    bool touched = false;
    std::function<void()> beforeRead;
    {
        std::lock_guard lock(m_Mutex);
        for (const auto &[suffix, cut] : m_Cuts)
            if (EndsWith(path, suffix))
                limit = std::min(limit, cut);
        for (const std::string &suffix : m_Touched)
            touched = touched || EndsWith(path, suffix);
        for (const auto &[suffix, action] : m_BeforeRead)
            if (EndsWith(path, suffix))
                beforeRead = action;
    }
    *file = std::make_unique<FaultReadableFile>(*this, std::move(inner), path, limit, touched,
                                                std::move(beforeRead));
    return Status::Ok();
}

Status FaultFileSystem::CreateFile(const std::string &path, platform::CreateMode mode,
                                   std::unique_ptr<platform::WritableFile> *file)
{
    if (Status s = Check(FsCall::CreateFile, Operation::Create, path); !s.ok())
        return s;
    std::unique_ptr<platform::WritableFile> inner;
    if (Status s = m_Target.CreateFile(path, mode, &inner); !s.ok())
        return s;
    *file = std::make_unique<FaultWritableFile>(*this, std::move(inner), path);
    return Status::Ok();
}

Status FaultFileSystem::CreateUnnamed(const std::string &folder,
                                      std::unique_ptr<platform::WritableFile> *file)
{
    if (Status s = Check(FsCall::CreateUnnamed, Operation::Create, folder); !s.ok())
        return s;
    std::unique_ptr<platform::WritableFile> inner;
    if (Status s = m_Target.CreateUnnamed(folder, &inner); !s.ok())
        return s;
    *file = std::make_unique<FaultWritableFile>(*this, std::move(inner), folder);
    return Status::Ok();
}

Status FaultFileSystem::Stat(const std::string &path, platform::PathStatus *status)
{
    if (Status s = Check(FsCall::Stat, Operation::Stat, path); !s.ok()) {
        *status = {};
        status->error = s.error();
        return s;
    }
    return m_Target.Stat(path, status);
}

Status FaultFileSystem::ListFolder(const std::string &path, std::vector<std::string> *names)
{
    if (Status s = Check(FsCall::ListFolder, Operation::List, path); !s.ok()) {
        // A failed listing leaves no names behind from the caller's vector.
        names->clear();
        return s;
    }
    return m_Target.ListFolder(path, names);
}

Status FaultFileSystem::Rename(const std::string &from, const std::string &to)
{
    // A failure here names the destination, not the source.
    if (Status s = Check(FsCall::Rename, Operation::Rename, to); !s.ok())
        return s;
    return m_Target.Rename(from, to);
}

Status FaultFileSystem::Remove(const std::string &path)
{
    if (Status s = Check(FsCall::Remove, Operation::Remove, path); !s.ok())
        return s;
    return m_Target.Remove(path);
}

Status FaultFileSystem::SyncFolder(const std::string &path)
{
    if (Status s = Check(FsCall::SyncFolder, Operation::Sync, path); !s.ok())
        return s;
    return m_Target.SyncFolder(path);
}

} // namespace vk::test
