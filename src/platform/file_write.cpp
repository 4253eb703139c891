/*
 * Replaces a file by filling a temporary one in the same folder and renaming it into place.
 * replaceFile checks the name, the folder and what is at the target, lets the caller's callback
 * fill the open stream, then closes it, checks the target again and renames. Once the temporary
 * file exists, each failure path removes it before returning false. replaceFileWithText is the
 * same path with a callback that writes one block of text.
 */
#include "platform/file_write.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace spa {

namespace fs = std::filesystem;

namespace {

// Empty when the target may be written: absent, or a regular file.
std::string targetProblem(const fs::path& file) {
    // symlink_status looks at the link itself; status would follow it and describe the file behind
    // it. An error reading the status also gives an empty result, leaving the later steps to
    // decide.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return {};
    const std::string kind = fileKindText(st);
    return "it is " + kind;
}

std::string refusal(const fs::path& file, const std::string& why) {
    return "will not write " + file.string() + ": " + why + " (only a regular file or a new name is written)";
}

}  // namespace

// Needs a status from symlink_status to name a link, as one from status has already followed it.
std::string fileKindText(const fs::file_status& st) {
    if (fs::is_symlink(st)) return "a symbolic link";
    if (fs::is_directory(st)) return "a folder";
    if (fs::is_fifo(st)) return "a FIFO";
    if (fs::is_block_file(st) || fs::is_character_file(st)) return "a device";
    if (fs::is_socket(st)) return "a socket";
    return "not a regular file";
}

bool replaceFile(const fs::path& target, const std::function<bool(std::FILE*, std::string&)>& write,
                 std::string& error) {
    // "shots/" has an empty filename(), and "." and ".." name folders, so none of them gives a
    // file to create.
    if (target.empty() || target.filename().empty() || target.filename() == "." || target.filename() == "..") {
        error = "needs a file name (is \"" + target.string() + "\")";
        return false;
    }
    std::error_code ec;
    // A bare "pic.png" has no parent path, and an empty path would fail the folder test.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) {
        error = "cannot write " + target.string() + ": folder " + dir.string() + " does not exist";
        return false;
    }
    if (std::string why = targetProblem(target); !why.empty()) {
        error = refusal(target, why);
        return false;
    }
    // For "out/pic.png" this is "out/.pic.png.part-XXXXXX", whose X's mkstemp overwrites in place.
    // Staying in the target's folder matters because a rename cannot cross file systems.
    std::string tmpl = (dir / ("." + target.filename().string() + ".part-XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) {
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    const fs::path tmp = tmpl;
    ::fchmod(fd, 0644);
    std::FILE* fp = ::fdopen(fd, "wb");
    if (!fp) {
        ::close(fd);
        fs::remove(tmp, ec);
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    bool ok = write(fp, why);
    // The call stands left of && so that flush and close run even after a failed write. They also
    // catch errors, such as a full disk, that appear only when buffered bytes go out.
    ok = (std::fflush(fp) == 0) && ok;
    ok = (std::fclose(fp) == 0) && ok;
    if (!ok) {
        fs::remove(tmp, ec);
        error = "cannot write " + target.string() + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    // Looked at again just before the rename: the target may have changed while we wrote.
    if (std::string late = targetProblem(target); !late.empty()) {
        fs::remove(tmp, ec);
        error = refusal(target, late);
        return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        // The message is taken before the remove below, which reuses ec.
        error = "cannot write " + target.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool replaceFileWithText(const fs::path& target, std::string_view text, std::string& error) {
    return replaceFile(
        target,
        [&](std::FILE* fp, std::string& why) {
            // Empty text succeeds, 0 of 0 bytes written, and leaves an empty file.
            if (std::fwrite(text.data(), 1, text.size(), fp) == text.size()) return true;
            why = std::strerror(errno);
            return false;
        },
        error);
}

}  // namespace spa
