/*
 * Writes each picture as a PNG into one folder, reached through the descriptor that open() must
 * obtain before the first write() and that the destructor closes. write() puts the name to
 * refusal(), encodes into a temporary file in the same folder, then renames that file to the final
 * name. A failure at any of these steps goes through fail(), which prints the reason and gives
 * write() its false result.
 */
#include "picture_output.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quill/ribreader.h"

namespace quill::previa {

namespace {

// What kind of entry `mode` is, for a message.
const char *entryKind(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    // refusal() asks only about entries that are not regular files, so what remains here is a
    // character or block device.
    return "a device";
}

}  // namespace

FolderOutput::~FolderOutput() {
    if (folder_ >= 0) close(folder_);
}

std::string FolderOutput::open(const char *path) {
    // O_DIRECTORY refuses anything else before it is opened, so a FIFO
    // cannot block here.
    folder_ = ::open(path ? path : ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder_ < 0) return std::strerror(errno);
    // A slash is added only when missing: "out" and "out/" both give "out/", while null gives "".
    // The length test comes first so that an empty path is not indexed before its start.
    prefix_ = path ? std::string(path) + (std::strlen(path) > 0 && path[std::strlen(path) - 1] == '/' ? "" : "/") : "";
    return "";
}

std::string FolderOutput::refusal(const std::string &name) const {
    // c_str() ends at the first NUL, so without this test the system calls would act on a shorter
    // name than the one given.
    if (name.find('\0') != std::string::npos) return "the name holds a NUL byte";
    if (name.find('/') != std::string::npos) return "the name has a directory part";
    if (name == "." || name == "..") return "the name is a directory";
    struct stat entry;
    // The link itself is examined, not its target, so even a link to a regular file is refused. A
    // name that does not exist yet makes fstatat fail and is accepted.
    if (fstatat(folder_, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(entry.st_mode))
        return std::string("it exists and is ") + entryKind(entry.st_mode);
    return "";
}

std::string FolderOutput::shown(const std::string &name) const { return ribPrintable(prefix_ + name); }

bool FolderOutput::fail(const std::string &name, const std::string &reason) const {
    std::fprintf(messages_, "previa: cannot write %s: %s\n", shown(name).c_str(), reason.c_str());
    return false;
}

bool FolderOutput::write(const std::string &name, int width, int height, const std::vector<uint8_t> &rgb) {
    const std::string refused = refusal(name);
    if (!refused.empty()) return fail(name, refused);

    // A name of our own, created here and now: never anything that was there.
    std::string temporary;
    int fd = -1;
    // O_EXCL makes openat fail with EEXIST on a taken name, and only then is the next number
    // tried, at most 100 times. The counter lives in the object, so a second picture starts after
    // the numbers already used.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = ".previa-" + std::to_string(getpid()) + "-" + std::to_string(++temporaries_) + ".tmp";
        fd = openat(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(name, std::string("cannot make a temporary file: ") + std::strerror(errno));
    std::FILE *file = fdopen(fd, "wb");
    if (file == nullptr) {
        // Saved first because close and unlinkat may overwrite errno.
        const int error = errno;
        close(fd);
        unlinkat(folder_, temporary.c_str(), 0);
        return fail(name, std::strerror(error));
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    std::string reason;
    // The stride of 0 means tightly packed rows, so rgb must hold width * height * 3 bytes: 2x2
    // pixels need 12.
    if (!png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr))
        reason = errno != 0 ? std::strerror(errno) : image.message[0] != '\0' ? image.message
                                                                              : "cannot write the file";
    png_image_free(&image);
    // Buffered bytes may fail to reach the disk only at the flush or the close, so both are
    // checked before the rename. The first reason is kept, and the file is closed even after an
    // earlier failure.
    if (reason.empty() && std::fflush(file) != 0) reason = std::strerror(errno);
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
    if (reason.empty() && renameat(folder_, temporary.c_str(), folder_, name.c_str()) != 0) reason = std::strerror(errno);
    if (!reason.empty()) {
        unlinkat(folder_, temporary.c_str(), 0);
        return fail(name, reason);
    }
    std::fprintf(out_, "previa: wrote %s (%dx%d)\n", shown(name).c_str(), width, height);
    return true;
}

}  // namespace quill::previa
