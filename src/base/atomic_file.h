// Replacing a file whole or not at all: the bytes go to a temporary file beside the target, are
// flushed, and the temporary is renamed over the target, then the folder is flushed. A failure at
// any step removes the temporary, so the target keeps what it held (or stays absent) and no
// truncated file is ever left under the target's name, not even by a crash mid-write.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kavri {

// Writes the new file's bytes to the open temporary FD; answers 0 or the errno of the failure
// (a writer that refuses for reasons of its own answers an errno of its choice and keeps why).
using FileFill = std::function<int(int fd)>;

// Writes BYTES whole to FD; answers 0 or the errno of the first failed write.
int write_all(int fd, std::string_view bytes);

// NAME is a bare file name inside the open folder DIRECTORY. With REFUSE_LINK a symbolic link at
// the target is refused with ELOOP instead of being replaced. An existing target's permission
// bits are kept. Answers 0 or the errno of the first failure.
int replace_file_in_folder(int directory, const std::string& name, std::string_view bytes,
                           bool refuse_link);
// The same with the bytes written by FILL, so that a file some hundred megabytes large is
// written as it is made, never held whole; a failure of FILL removes the temporary.
int replace_file_in_folder(int directory, const std::string& name, const FileFill& fill,
                           bool refuse_link);

// The same for a PATH; a symbolic link at PATH is followed, and the file it names is replaced.
int replace_file_at_path(const std::string& path, std::string_view bytes);
int replace_file_at_path(const std::string& path, const FileFill& fill);

}  // namespace kavri
