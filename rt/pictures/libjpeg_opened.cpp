// libjpeg-turbo opened only while a picture decodes, where the system opens libraries by name:
// the program needs none of its symbols at start-up, and none of its pages once the pictures are
// decoded. These are the library's calls that the decoder (jpeg.cpp) makes, passed on to it. A
// decode runs from its jpeg_std_error to its jpeg_destroy_decompress, as jpeg.cpp makes every
// one; the library is opened at the first of those that no other decode holds open, and closed at
// the last. Where it cannot be opened, a decode is refused.

// Hidden: jpeg.cpp reaches these, and nothing outside the program, which takes the library's own
// where it loads it.
#pragma GCC visibility push(hidden)
#include <cstdio>
#include <jpeglib.h>
#pragma GCC visibility pop

#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace {

// The file name by the library's interface version, as its build names it.
#if JPEG_LIB_VERSION >= 80
constexpr char LibraryName[] = "libjpeg.so.8";
#elif JPEG_LIB_VERSION >= 70
constexpr char LibraryName[] = "libjpeg.so.7";
#else
constexpr char LibraryName[] = "libjpeg.so.62";
#endif

struct Calls {
    decltype(&jpeg_std_error) stdError;
    decltype(&jpeg_CreateDecompress) createDecompress;
    decltype(&jpeg_read_header) readHeader;
    decltype(&jpeg_calc_output_dimensions) calcOutputDimensions;
    decltype(&jpeg_start_decompress) startDecompress;
    decltype(&jpeg_read_scanlines) readScanlines;
    decltype(&jpeg_finish_decompress) finishDecompress;
    decltype(&jpeg_destroy_decompress) destroyDecompress;
    decltype(&jpeg_resync_to_restart) resyncToRestart;
};

std::mutex opening;
int decodes = 0; // under opening
void* library = nullptr;
Calls calls{}; // set while library is open

bool open() {
    library = dlopen(LibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    const auto find = [](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
        return call != nullptr;
    };
    if (find(calls.stdError, "jpeg_std_error") &&
        find(calls.createDecompress, "jpeg_CreateDecompress") &&
        find(calls.readHeader, "jpeg_read_header") &&
        find(calls.calcOutputDimensions, "jpeg_calc_output_dimensions") &&
        find(calls.startDecompress, "jpeg_start_decompress") &&
        find(calls.readScanlines, "jpeg_read_scanlines") &&
        find(calls.finishDecompress, "jpeg_finish_decompress") &&
        find(calls.destroyDecompress, "jpeg_destroy_decompress") &&
        find(calls.resyncToRestart, "jpeg_resync_to_restart"))
        return true;
    dlclose(library);
    library = nullptr;
    return false;
}

// The error manager of a decode without the library: what jpeg.cpp does not set of it does
// nothing, and jpeg_CreateDecompress refuses the decode through the error_exit that it sets.
void formatNothing(j_common_ptr, char* buffer) {
    buffer[0] = '\0';
}
void resetNothing(j_common_ptr) {}

} // namespace

extern "C" {

struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err) {
    const std::lock_guard lock(opening);
    ++decodes;
    if (library || open())
        return calls.stdError(err);
    *err = {};
    err->format_message = formatNothing;
    err->reset_error_mgr = resetNothing;
    return err;
}

void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
    bool opened;
    {
        const std::lock_guard lock(opening);
        opened = library != nullptr;
    }
    // Unlocked: error_exit does not return.
    if (!opened)
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    calls.createDecompress(cinfo, version, structsize);
}

int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
    return calls.readHeader(cinfo, require_image);
}

void jpeg_calc_output_dimensions(j_decompress_ptr cinfo) {
    calls.calcOutputDimensions(cinfo);
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    return calls.startDecompress(cinfo);
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines) {
    return calls.readScanlines(cinfo, scanlines, max_lines);
}

boolean jpeg_finish_decompress(j_decompress_ptr cinfo) {
    return calls.finishDecompress(cinfo);
}

boolean jpeg_resync_to_restart(j_decompress_ptr cinfo, int desired) {
    return calls.resyncToRestart(cinfo, desired);
}

void jpeg_destroy_decompress(j_decompress_ptr cinfo) {
    const std::lock_guard lock(opening);
    if (library)
        calls.destroyDecompress(cinfo);
    if (--decodes == 0 && library) {
        dlclose(library);
        library = nullptr;
        calls = {};
    }
}

} // extern "C"
