#include "packager/token_receipt.h"

#include "packager/fresh_name.h"

namespace vk {

std::string ReceiptText(std::uint64_t packageSize)
{
    // "%d" of the low 32 bits, as the token system's side has always read it.
    const auto low = static_cast<std::uint32_t>(packageSize);
    return std::to_string(static_cast<std::int32_t>(low));
}

platform::Status WriteReceiptFile(platform::FileSystem &files, const std::string &folder,
                                  const std::string &receiptPath, const std::string &text,
                                  bool *renamed)
{
    *renamed = false;
    std::unique_ptr<platform::WritableFile> file;
    std::string tempPath;
    platform::Status status = CreateUnderFreshName(
            folder,
            [&](const std::string &path) {
                return files.CreateFile(path, platform::CreateMode::Exclusive, &file);
            },
            &tempPath);
    if (!status.ok())
        return status;
    std::size_t written = 0;
    status = file->Write(text.data(), text.size(), &written);
    if (status.ok())
        status = file->Sync();
    // Closed on every path: a close that fails still releases the file.
    const platform::Status closed = file->Close();
    file.reset();
    if (status.ok())
        status = closed;
    if (status.ok())
        status = files.Rename(tempPath, receiptPath);
    if (!status.ok()) {
        (void)files.Remove(tempPath);
        return status;
    }
    *renamed = true;
    return files.SyncFolder(folder);
}

} // namespace vk
