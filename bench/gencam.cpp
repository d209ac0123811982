// gencam: writes a CAM-like Heidenhain conversational program for the
// benchmarks (see gencam.h).
//
//     gencam N [SEED] [FILE]      (FILE absent or "-": standard output)

#include "gencam.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: gencam N [SEED] [FILE]\n");
        return 2;
    }
    char* e = nullptr;
    long long n = std::strtoll(argv[1], &e, 10);
    if (*e || n < 0) {
        std::fprintf(stderr, "gencam: bad line count '%s'\n", argv[1]);
        return 2;
    }
    unsigned long long seed = 1;
    if (argc > 2) {
        seed = std::strtoull(argv[2], &e, 10);
        if (*e || !*argv[2]) {
            std::fprintf(stderr, "gencam: bad seed '%s'\n", argv[2]);
            return 2;
        }
    }
    std::FILE* f = stdout;
    if (argc > 3 && std::strcmp(argv[3], "-") != 0) {
        f = std::fopen(argv[3], "wb");
        if (!f) {
            std::perror(argv[3]);
            return 1;
        }
    }
    gencam::write(f, n, seed);
    if (std::fclose(f) != 0) {
        std::perror("gencam");
        return 1;
    }
    return 0;
}
