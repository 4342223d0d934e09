/*
 * Encodes packed RGB pixels straight into the file at the given path with libpng's simplified API.
 */
#include "png_output.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace quill::previa {

std::string writePng(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Cleared so that a nonzero value after a failed write comes from that write; it then takes
    // precedence over libpng's own message.
    errno = 0;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) return "";
    std::string reason = image.message;
    if (errno != 0) reason = std::strerror(errno);
    png_image_free(&image);
    return reason.empty() ? "cannot write the file" : reason;
}

}  // namespace quill::previa
