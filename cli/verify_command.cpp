/*
 * Checks a package against a source folder. It reads and decodes the index record in entry 0 and
 * maps the remaining entries by name. It walks the folder as a build would, comparing each matched
 * file byte for byte with its extracted content. Then it reports entries left unmatched and, for a
 * token package, checks the receipt file. Each difference is one line on stdout and adds to a
 * count; the exit status is 0 when the count is zero, 1 otherwise, and 2 for a missing or bad
 * source folder.
 */
#include "cli/verify_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

#include "cli/console.h"
#include "cli/exclude_patterns.h"
#include "packager/content_index.h"
#include "packager/content_maker.h"
#include "packager/request_validation.h"
#include "platform/path_status.h"
#include "text/printable_name.h"
#include "zip/archive_reader.h"

namespace vk::cli {
namespace {

// Streams a file alongside an entry's content and tells whether the two are the same bytes.
class FileComparer
{
public:
    // The open's errno is kept for Error(); a comparer that failed to open reports nothing as the
    // same.
    explicit FileComparer(const std::string &path)
        : m_Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        if (m_Fd < 0)
            m_Error = errno;
    }
    ~FileComparer()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    FileComparer(const FileComparer &) = delete;
    FileComparer &operator=(const FileComparer &) = delete;

    [[nodiscard]] int Error() const { return m_Error; }

    // Reads exactly as many file bytes as the chunk holds; once a mismatch, short read or read
    // error is seen, later chunks are ignored.
    void Compare(std::span<const std::uint8_t> bytes)
    {
        if (!m_Same || m_Fd < 0)
            return;
        m_Buffer.resize(bytes.size());
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(m_Fd, m_Buffer.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                m_Error = errno;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got != bytes.size() || std::memcmp(m_Buffer.data(), bytes.data(), got) != 0)
            m_Same = false;
    }

    // After the whole entry: the file held the same bytes and nothing more.
    [[nodiscard]] bool Same()
    {
        // One more read must return 0: a file longer than the entry differs even when its start
        // matches.
        if (!m_Same || m_Fd < 0)
            return false;
        char extra;
        ssize_t n;
        while ((n = ::read(m_Fd, &extra, 1)) < 0 && errno == EINTR) { }
        return n == 0;
    }

private:
    int m_Fd;
    int m_Error = 0;
    bool m_Same = true;
    std::vector<std::uint8_t> m_Buffer;
};

// The receipt's text for a package of `size` bytes: the low 32 bits as a signed decimal number,
// as the receipt is written.
std::string ReceiptText(std::uint64_t size)
{
    // A size of 3000000000 bytes keeps its low 32 bits and reads as the int32 -1294967296.
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(size)));
}

// `found` tells an absent file from an empty one. Reading stops after the read that brings the
// text to 64 bytes or more, and a read error simply ends it.
std::string ReadSmallFile(const std::string &path, bool &found)
{
    std::string text;
    found = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return text;
    found = true;
    char buffer[64];
    ssize_t n;
    // A receipt is a few digits; more than 64 bytes is wrong whatever follows.
    while (text.size() < sizeof buffer && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

} // namespace

int RunVerify(const std::string &packagePath, const std::string &source,
              const std::vector<std::string> &excludes)
{
    // A usage error: status 2, before the package is opened.
    if (source.empty()) {
        Complain(std::string("--source: ") + kNoSourceFolderText);
        return 2;
    }
    if (!platform::IsExistingFolder(source)) {
        Complain(std::string("--source: ") + kBadSourceFolderText);
        return 2;
    }
    ArchiveReader reader;
    if (!reader.Open(platform::DefaultFileSystem(), packagePath)) {
        Complain(reader.Error());
        return 1;
    }
    const std::vector<DirectoryEntry> &entries = reader.Entries();
    std::size_t differences = 0;
    const auto report = [&](const char *what, const std::string &detail) {
        std::printf("%s: %s\n", what, LineSafe(detail).c_str());
        ++differences;
    };

    // The index record: first, sound, decodable.
    std::optional<DecodedContentIndex> index;
    std::vector<std::uint8_t> indexBytes;
    if (entries.empty() || entries[0].name != kContentIndexName) {
        report("no index record", std::string("the first entry is not ") + kContentIndexName);
    } else if (const auto problem = reader.Extract(entries[0], kArchivePassword, [&](auto bytes) {
                   // Once the kept bytes pass the head size plus the longest password, later
                   // chunks are dropped, so a large record cannot fill memory.
                   if (indexBytes.size() <= kContentIndexHeadSize + kMaxViewerPasswordBytes)
                       indexBytes.insert(indexBytes.end(), bytes.begin(), bytes.end());
               })) {
        report("damaged", std::string(kContentIndexName) + ": " + *problem);
    } else if (!(index = DecodeContentIndex(indexBytes))) {
        report("damaged",
               std::string(kContentIndexName) + ": " + std::to_string(indexBytes.size())
                       + " bytes; it must hold 16 to 128");
    }

    // Entry 0, the index record, is not a file. A duplicate name keeps its first index, so only
    // that copy can ever be matched.
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!byName.emplace(entries[i].name, i).second)
            report("twice in the package", PrintableName(entries[i].name));
    std::vector<bool> matched(entries.size(), false);

    // The folder as a build would walk it, leaving out the package itself when it lies inside.
    WalkOptions options;
    // The package's own file identity is skipped, so a package built inside its source folder is
    // not compared with itself.
    const platform::PathStatus self = platform::StatPath(packagePath);
    options.skip.push_back(self.identity);
    options.exclude = MakeExclusion(excludes);
    const WalkSummary walk = VisitSourceFolder(
            source, options, [&](const SourceFile &file, const std::string &fullPath) {
                const std::string name = PrintableName(file.entryName);
                const auto found = byName.find(file.entryName);
                if (found == byName.end()) {
                    report("only in the folder", name);
                    return true;
                }
                // Marked before comparing, so a file that is unreadable or differs is not also
                // reported as only in the package.
                matched[found->second] = true;
                FileComparer comparer(fullPath);
                if (comparer.Error() != 0) {
                    report("unreadable", name + ": " + platform::ErrorText(comparer.Error()));
                    return true;
                }
                // Extraction checks the entry's own soundness while the comparer streams the file
                // against it.
                const auto problem = reader.Extract(entries[found->second], kArchivePassword,
                                                    [&](auto bytes) { comparer.Compare(bytes); });
                if (problem)
                    report("damaged", name + ": " + *problem);
                else if (!comparer.Same())
                    report("differs", name);
                return true;
            });
    for (const std::string &problem : walk.problems)
        report("cannot check", problem);
    // The byName test reports a duplicated name once, through its first entry; the later copies
    // were already reported as twice in the package.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!matched[i] && byName.at(entries[i].name) == i)
            report("only in the package", PrintableName(entries[i].name));

    // A token package's receipt beside it holds its size.
    if (index && index->tokenProtected == 1) {
        std::string receiptPath = packagePath;
        // "game.vkpf" gives "game.txt"; any other name gets ".txt" appended.
        if (receiptPath.ends_with(".vkpf"))
            receiptPath.resize(receiptPath.size() - 5);
        receiptPath += ".txt";
        bool found = false;
        const std::string text = ReadSmallFile(receiptPath, found);
        // The receipt is compared as exact text, so a trailing newline after the number is counted
        // as wrong.
        const std::string expected = ReceiptText(reader.FileSize());
        if (!found)
            report("no receipt", PrintableName(receiptPath));
        else if (text != expected)
            report("wrong receipt",
                   PrintableName(receiptPath) + " holds \"" + text + "\", the package's size is "
                           + expected);
    }

    // Every kind of difference, including folder problems met during the walk, counts toward the
    // single failure status.
    if (differences != 0) {
        Complain(PrintableName(packagePath) + " does not match " + PrintableName(source) + ": "
                 + std::to_string(differences)
                 + (differences == 1 ? " difference" : " differences"));
        return 1;
    }
    std::printf("%s matches %s: %zu files\n", PrintableName(packagePath).c_str(),
                PrintableName(source).c_str(), walk.fileCount);
    return 0;
}

} // namespace vk::cli
