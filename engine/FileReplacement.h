#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The file a path names once symbolic links are followed: that file is the one read and
// replaced, and the links stay. A dangling link names the file it would create.
juce::File followSymbolicLinks (const juce::File& file);

// A new version of a file, written beside it and put in its place only when complete, so
// that the file the user has stays whole until then. It writes through symbolic links,
// keeps the permission bits (and, where allowed, the owner) of the file it replaces, and
// never replaces a file the user cannot write or has made read-only. Where the file system
// allows, the new version has no name until it is put in place, so a process killed
// half-way leaves nothing behind; elsewhere it is a short hidden name in the same folder.
// Message thread (it blocks on the disk).
class FileReplacement
{
public:
    enum class Status
    {
        ready,         // the new version can be written, or has been put in place
        cannotCreate,  // no new version can be made there (a folder, no access, no such folder)
        cannotReplace  // the existing file may not be replaced
    };

    // allowUnnamed false makes the new version a named hidden file from the start, as on
    // file systems that cannot make a nameless one.
    explicit FileReplacement (const juce::File& target, bool allowUnnamed = true);
    ~FileReplacement(); // a version never put in place is removed

    Status getStatus() const noexcept { return status; }
    // The file that is replaced: the target with its links followed.
    const juce::File& getDestination() const noexcept { return destination; }
    bool isUnnamed() const noexcept { return unnamed; }

    // A buffered stream onto the new version that remembers every failure in `failed`:
    // any write, seek or the final flush to disk. Does not own the file; at most one.
    std::unique_ptr<juce::OutputStream> createOutputStream (bool& failed);

    // Puts the new version in place of the destination. The stream must be gone.
    Status commit();

private:
    bool makeNamedVersion (const juce::String& folderPath);
    bool destinationIsWritable() const;
    void discard() noexcept;

    juce::File destination;
    Status status = Status::cannotCreate;
    int descriptor = -1;
    bool unnamed = false;
    bool replacing = false;
    juce::String temporaryPath; // the named version, until it is put in place

    JUCE_DECLARE_NON_COPYABLE (FileReplacement)
};
