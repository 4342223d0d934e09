#pragma once
// Where pictures go. A stream names its files itself, and streams come from
// anyone: a picture is written only as a plain file in the output folder,
// never over anything but a regular file, and never by opening the final
// name, so that a failed write leaves what was there before.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quill::previa {

class PictureOutput {
public:
    virtual ~PictureOutput() = default;
    // Why no picture may be written under `name`; "" when one may.
    virtual std::string refusal(const std::string &name) const = 0;
    // Writes 8-bit RGB pixels, rows from the top; false after reporting a failure.
    virtual bool write(const std::string &name, int width, int height, const std::vector<uint8_t> &rgb) = 0;
};

// PNG files in one folder, each written to a new temporary file there and
// renamed into place.
class FolderOutput : public PictureOutput {
public:
    // "wrote" lines go to `out`, failures to `messages`.
    FolderOutput(std::FILE *out, std::FILE *messages) : out_(out), messages_(messages) {}
    ~FolderOutput() override;
    FolderOutput(const FolderOutput &) = delete;
    FolderOutput &operator=(const FolderOutput &) = delete;

    // The folder `path`, or the current directory when null; "" or why it
    // cannot be used.
    std::string open(const char *path);

    std::string refusal(const std::string &name) const override;
    bool write(const std::string &name, int width, int height, const std::vector<uint8_t> &rgb) override;

private:
    std::string shown(const std::string &name) const;
    bool fail(const std::string &name, const std::string &reason) const;

    std::FILE *out_;
    std::FILE *messages_;
    int folder_ = -1;
    std::string prefix_;  // the folder as given, with a '/', for messages
    unsigned temporaries_ = 0;
};

}  // namespace quill::previa
