// Writing a whole file from the game (screenshots, scene dumps): the target is replaced whole
// or not at all, and only a regular file or a new name is ever written.
//
// A path from a command line or a script is outside input. Whatever it names that is not a
// regular file (a symlink that may point anywhere, a device, a FIFO, a folder) is refused
// rather than replaced: as root, a picture written over a device node once replaced the node.
// The bytes go to a temporary file made beside the target with an exclusive create (never an
// existing file, never one somebody prepared), which is renamed over the target when complete,
// so nobody ever sees half a file under the target's name.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace spa {

// Writes the file through `write` (given the open temporary file; it returns false and says
// why in its error when it cannot). False with one clear reason in `error` on any failure,
// leaving whatever was at the target untouched.
bool replaceFile(const std::filesystem::path& target, const std::function<bool(std::FILE*, std::string&)>& write,
                 std::string& error);
bool replaceFileWithText(const std::filesystem::path& target, std::string_view text, std::string& error);

// What a path is when it is not a regular file, for messages: "a symbolic link", "a folder",
// "a FIFO", "a device", "a socket", "not a regular file".
std::string fileKindText(const std::filesystem::file_status& st);

}  // namespace spa
