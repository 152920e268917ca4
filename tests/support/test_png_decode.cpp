// Runs python3 and ImageMagick on a PNG file and returns what they read.
#include "tests/support/test_png_decode.h"

#include <sstream>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace testpng {

namespace {

// Reads a PNG back through two outside decoders, each run as a child process. The python script
// checks the file's structure, writes bare RGB bytes to its second argument and prints width,
// height and IDAT count; convert sends its pixels straight to standard output. A failed assert
// ends python with a non-zero status and a traceback on standard error, which becomes the message.
// Each decompressed row is a filter byte plus three bytes per pixel: at width 2 the stride is 7,
// of which 6 are kept.
const char* const kDecoder = R"PY(
import struct, sys, zlib
path, out_path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'bad signature'
pos, chunks = 8, []
while pos < len(data):
    length, = struct.unpack('>I', data[pos:pos + 4])
    kind = data[pos + 4:pos + 8]
    body = data[pos + 8:pos + 8 + length]
    crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
    assert len(body) == length, 'short chunk'
    assert zlib.crc32(kind + body) == crc, 'bad CRC in ' + kind.decode()
    chunks.append((kind, body))
    pos += 12 + length
assert pos == len(data), 'trailing bytes'
assert chunks[0][0] == b'IHDR' and chunks[-1] == (b'IEND', b''), 'chunk order'
w, h, depth, colour, comp, filt, inter = struct.unpack('>IIBBBBB', chunks[0][1])
assert (depth, colour, comp, filt, inter) == (8, 2, 0, 0, 0), 'IHDR fields'
idat = [b for k, b in chunks if k == b'IDAT']
raw = zlib.decompress(b''.join(idat))
stride = 1 + 3 * w
assert len(raw) == h * stride, 'raw length'
pixels = bytearray()
for y in range(h):
    assert raw[y * stride] == 0, 'filter type'
    pixels += raw[y * stride + 1:(y + 1) * stride]
open(out_path, 'wb').write(pixels)
print(w, h, len(idat))
)PY";

} // namespace

Decoded decode_with_python(const std::string& path) {
    testsupport::TempDir dir;
    const std::string out = dir.file("pixels.rgb");
    testsupport::ProcessResult r =
        testsupport::run({"python3", "-c", kDecoder, path, out}, {}, std::chrono::seconds(60));
    Decoded d;
    // A timeout also lands here, because a killed child has status -1.
    if (r.status != 0) {
        d.message = r.err;
        return d;
    }
    std::istringstream fields(r.out);
    fields >> d.width >> d.height >> d.idat_chunks;
    // Must be read before `dir` is destroyed, which removes the file.
    const std::string bytes = testsupport::read_file(out);
    d.rgb.assign(bytes.begin(), bytes.end());
    d.ok = true;
    return d;
}

std::vector<uint8_t> decode_with_imagemagick(const std::string& path) {
    // With -depth 8 each sample is one byte, so a 2 x 1 image gives 6 bytes.
    testsupport::ProcessResult r = testsupport::run(
        {"/usr/bin/convert", path, "-depth", "8", "rgb:-"}, {}, std::chrono::seconds(60));
    if (r.status != 0) return {};
    return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

} // namespace testpng
