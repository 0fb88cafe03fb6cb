#include "engine/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
constexpr int longestLinkChain = 40; // the kernel's own limit before it gives up (ELOOP)
constexpr int nameAttempts = 100;
constexpr size_t streamBufferBytes = 32768;

// Short and independent of the target's name, so that a name of up to 255 characters
// still has a temporary one beside it.
juce::String hiddenTemporaryName (juce::Random& random)
{
    return "." + juce::String::toHexString (random.nextInt64()) + ".part";
}

bool writeAll (int descriptor, const char* data, size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}

// Buffered output that remembers every failure. The framework's buffered file stream drops
// the result of the writes it makes while seeking, flushing and closing, so a file cut short
// by a full disk could still look fine; here every write, seek and the final sync is checked.
class CheckedStream final : public juce::OutputStream
{
public:
    CheckedStream (int fileDescriptor, bool& failedFlag) : descriptor (fileDescriptor), failed (failedFlag) {}

    ~CheckedStream() override { flush(); }

    void flush() override
    {
        flushBuffer();
        if (::fsync (descriptor) != 0) // on disk before the file replaces the target
            failed = true;
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition == position)
            return true;

        if (! flushBuffer() || ::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        {
            failed = true;
            return false;
        }

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed)
            return false;

        if (used + numBytes > streamBufferBytes && ! flushBuffer())
            return false;

        if (numBytes >= streamBufferBytes)
        {
            if (! writeAll (descriptor, static_cast<const char*> (data), numBytes))
            {
                failed = true;
                return false;
            }
        }
        else
        {
            std::memcpy (buffer + used, data, numBytes);
            used += numBytes;
        }

        position += (juce::int64) numBytes;
        return true;
    }

private:
    bool flushBuffer()
    {
        if (used > 0)
        {
            if (! failed && ! writeAll (descriptor, buffer, used))
                failed = true;
            used = 0;
        }
        return ! failed;
    }

    int descriptor;
    bool& failed;
    char buffer[streamBufferBytes];
    size_t used = 0;
    juce::int64 position = 0;
};

void syncFolder (const juce::File& folder) noexcept
{
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
} // namespace

juce::File followSymbolicLinks (const juce::File& file)
{
    auto current = file;
    for (int step = 0; step < longestLinkChain && current.isSymbolicLink(); ++step)
        current = current.getLinkedTarget();
    return current;
}

FileReplacement::FileReplacement (const juce::File& target, bool allowUnnamed)
    : destination (followSymbolicLinks (target))
{
    if (destination == juce::File())
        return;

    struct stat existing {};
    if (::stat (destination.getFullPathName().toRawUTF8(), &existing) == 0)
    {
        if (! S_ISREG (existing.st_mode)) // a folder is no file to write
            return;
        replacing = true;
    }
    else if (errno != ENOENT)
    {
        return;
    }

    const auto folder = destination.getParentDirectory();
   #ifdef O_TMPFILE
    // The nameless file is named at the end through /proc; without it, use a named one.
    if (allowUnnamed && juce::File ("/proc/self/fd").isDirectory())
    {
        descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        unnamed = descriptor >= 0;
    }
   #else
    juce::ignoreUnused (allowUnnamed);
   #endif

    if (descriptor < 0 && ! makeNamedVersion (folder.getFullPathName()))
        return;

    if (replacing)
    {
        if (! destinationIsWritable())
        {
            discard();
            status = Status::cannotReplace;
            return;
        }

        // The owner first (allowed to root, and to a user for a group of their own), since
        // a change of owner may clear permission bits. Both are kept as far as allowed.
        [[maybe_unused]] const auto ownerKept = ::fchown (descriptor, existing.st_uid, existing.st_gid);
        [[maybe_unused]] const auto bitsKept = ::fchmod (descriptor, existing.st_mode & 0777);
    }

    status = Status::ready;
}

FileReplacement::~FileReplacement()
{
    discard();
}

std::unique_ptr<juce::OutputStream> FileReplacement::createOutputStream (bool& failed)
{
    if (status != Status::ready || descriptor < 0)
        return nullptr;
    return std::make_unique<CheckedStream> (descriptor, failed);
}

FileReplacement::Status FileReplacement::commit()
{
    if (status != Status::ready || descriptor < 0)
        return status;

    const auto failure = replacing ? Status::cannotReplace : Status::cannotCreate;

    // The user may have made the file read-only while the new version was written.
    if (replacing && ! destinationIsWritable())
    {
        discard();
        return status = Status::cannotReplace;
    }

    if (unnamed)
    {
        // A name for the nameless file, which the rename then moves over the target in one
        // step. Through /proc any user may link it; AT_EMPTY_PATH needs privilege.
        const auto folder = destination.getParentDirectory();
        const auto procPath = "/proc/self/fd/" + juce::String (descriptor);
        juce::Random random;
        for (int attempt = 0; attempt < nameAttempts && temporaryPath.isEmpty(); ++attempt)
        {
            const auto path = folder.getChildFile (hiddenTemporaryName (random)).getFullPathName();
            if (::linkat (AT_FDCWD, procPath.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0
                || ::linkat (descriptor, "", AT_FDCWD, path.toRawUTF8(), AT_EMPTY_PATH) == 0)
                temporaryPath = path;
            else if (errno != EEXIST)
                break;
        }

        if (temporaryPath.isEmpty())
        {
            discard();
            return status = failure;
        }
    }

    if (::rename (temporaryPath.toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        discard();
        return status = failure;
    }

    temporaryPath = {};
    syncFolder (destination.getParentDirectory()); // the new name on disk too
    discard();
    return Status::ready;
}

bool FileReplacement::makeNamedVersion (const juce::String& folderPath)
{
    const juce::File folder (folderPath);
    juce::Random random;
    for (int attempt = 0; attempt < nameAttempts; ++attempt)
    {
        const auto path = folder.getChildFile (hiddenTemporaryName (random)).getFullPathName();
        descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
        {
            temporaryPath = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool FileReplacement::destinationIsWritable() const
{
    // A file without any write permission was made read-only on purpose: it is not replaced
    // even by root, whom the permission bits would not stop.
    const auto path = destination.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT; // gone meanwhile: nothing left to protect
    return (info.st_mode & 0222) != 0 && ::faccessat (AT_FDCWD, path.toRawUTF8(), W_OK, AT_EACCESS) == 0;
}

void FileReplacement::discard() noexcept
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }
    if (temporaryPath.isNotEmpty())
    {
        ::unlink (temporaryPath.toRawUTF8());
        temporaryPath = {};
    }
}
