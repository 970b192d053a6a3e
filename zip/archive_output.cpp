/*
 * Adapts a platform WritableFile to ArchiveOutput. FileOutput either owns its file
 * (CreateFileOutput) and closes it in Finish, or borrows one (BorrowFileOutput) and leaves it
 * open. Each failing Write, Seek or Close has its status kept, so Failure reports the most recent
 * one.
 */
#include "zip/archive_output.h"

#include "platform/file_system.h"

namespace vk {
namespace {

class FileOutput final : public ArchiveOutput
{
public:
    FileOutput(platform::WritableFile &file, std::unique_ptr<platform::WritableFile> owned)
        : m_File(file), m_Owned(std::move(owned))
    {
    }

    std::size_t Write(const std::uint8_t *bytes, std::size_t count) override
    {
        // The count the file reports is returned even when its status is a failure; the status is
        // kept for Failure.
        std::size_t written = 0;
        Keep(m_File.Write(bytes, count, &written));
        return written;
    }

    bool Seek(std::uint64_t offset) override { return Keep(m_File.Seek(offset)); }

    // A borrowed file has nothing to close here, so Finish reports success without touching it.
    bool Finish() override { return m_Owned ? Keep(m_Owned->Close()) : true; }

    bool IsFile(const platform::FileIdentity &identity) const override
    {
        return identity == m_File.Identity();
    }

    platform::Status Failure() const override { return m_Failure; }

private:
    // Only failures overwrite m_Failure, so a later success never clears the reason for an earlier
    // failure.
    bool Keep(platform::Status status)
    {
        if (status.ok())
            return true;
        m_Failure = std::move(status);
        return false;
    }

    platform::WritableFile &m_File;
    std::unique_ptr<platform::WritableFile> m_Owned; // null when the file is borrowed
    platform::Status m_Failure;
};

} // namespace

std::unique_ptr<ArchiveOutput> CreateFileOutput(platform::FileSystem &fileSystem,
                                                const std::string &path, platform::Status *status)
{
    std::unique_ptr<platform::WritableFile> file;
    *status = fileSystem.CreateFile(path, platform::CreateMode::Truncate, &file);
    if (!status->ok())
        return nullptr;
    // The reference is taken before `file` is moved into the output, because the local pointer is
    // empty afterwards.
    platform::WritableFile &target = *file;
    return std::make_unique<FileOutput>(target, std::move(file));
}

std::unique_ptr<ArchiveOutput> BorrowFileOutput(platform::WritableFile &file)
{
    return std::make_unique<FileOutput>(file, nullptr);
}

} // namespace vk
