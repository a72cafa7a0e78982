// Makes the thumbnails of every picture named on the command line, one after the other as
// the upload worker does, and prints the rate.
//
//   thumbnail_bench WORK_FOLDER PICTURE...

#include <chrono>
#include <cstdio>
#include <string>

#include "imaging/thumbnail_maker.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WORK_FOLDER PICTURE...\n", argv[0]);
        return 2;
    }
    const zorvane::ThumbnailFiles files = zorvane::ThumbnailWorkFiles(std::string(argv[1]) + "/");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 2; i < argc; ++i) zorvane::MakeThumbnails(argv[i], files);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const int pictures = argc - 2;
    std::printf("%d pictures in %.3f s: %.2f pictures/s\n", pictures, seconds.count(),
                pictures / seconds.count());
    return 0;
}
