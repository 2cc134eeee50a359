// Makes a stand-in for a phone's photo, as players put them at the fuse: a baseline JPEG of
// W × H pixels at the given quality, with 2 × 2 chroma subsampling as cameras write it, and as
// much fine detail as a photo of a lit scene (about 2.2 bits a pixel at quality 90). The seed
// picks the scene's colours and the grain; the same arguments make the same file. Written a row
// at a time, so that a picture of any size takes only a few rows of memory.
//
//   bench_photo W H QUALITY SEED FILE

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_photo W H QUALITY SEED FILE\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), quality = std::atoi(argv[3]);
    std::uint32_t noise = std::uint32_t(std::atoi(argv[4])) * 2654435761u + 1;
    std::FILE* out = std::fopen(argv[5], "wb");
    if (w <= 0 || h <= 0 || quality <= 0 || quality > 100 || !out) {
        std::fprintf(stderr, "bench_photo: bad arguments\n");
        return 2;
    }

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);

    // A sky-to-ground gradient whose colours turn with the seed, broad soft shapes over it, and
    // the sensor's grain on the brightness.
    const double turn = double(noise % 1000) / 1000.0 * 6.2832;
    std::vector<JSAMPLE> row(std::size_t(w) * 3);
    while (info.next_scanline < info.image_height) {
        const double v = double(info.next_scanline) / h;
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            const double shape = 40 * std::sin(9 * u + 5 * v + turn) * std::cos(7 * v - 3 * u);
            noise = noise * 1664525u + 1013904223u;
            const double grain = double(int(noise >> 24) % 21 - 10);
            for (int c = 0; c < 3; ++c) {
                const double base = 128 + 90 * std::cos(turn + 2.1 * c + 2.5 * v) * (1 - 0.4 * u);
                const double value = base + shape + grain;
                row[std::size_t(x) * 3 + c] = JSAMPLE(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
