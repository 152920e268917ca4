// Independent PNG readers for the tests: python3's zlib and ImageMagick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

struct Decoded {
    bool ok = false;
    std::string message; // the reader's complaint when !ok
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    int idat_chunks = 0;
};

// Decodes an 8-bit truecolour, filter-None PNG with python3 (struct + zlib), checking the
// signature, every chunk CRC, IHDR, the zlib stream's Adler-32 and that IEND comes last.
Decoded decode_with_python(const std::string& path);

// Pixels as ImageMagick's convert reads them (`convert FILE rgb:-`); empty on failure.
std::vector<uint8_t> decode_with_imagemagick(const std::string& path);

} // namespace testpng
