// support: small helpers the test programs share: whole files in and out,
// a text's lines, a scratch folder of its own for a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace support {

// A small random sequence of its own (xorshift), the same on every machine,
// for the tests that hold a fast path equal to the general one over random
// input: rnd(n) in [0, n).
struct xorshift {
    uint64_t seed;
    unsigned operator()(unsigned n) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return (unsigned)(seed % n);
    }
};

// The bytes of a file; empty when it cannot be read.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes bytes as the whole file.
inline void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::size_t s = 0;
    while (s < text.size()) {
        std::size_t e = text.find('\n', s);
        if (e == std::string::npos) e = text.size();
        v.push_back(text.substr(s, e - s));
        s = e + 1;
    }
    return v;
}

// A folder of its own for a test under TMPDIR, named from prefix, removed afterwards.
class scratch {
public:
    explicit scratch(const char* prefix) {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
    }
    ~scratch() { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// The programs of other people beside the project, found where
// tools/ci/40-corpus.sh finds them: $CORPUS, ../shared/corpus, then
// /work/shared/corpus; none when no such folder is there. testdata: the
// test data folder.
inline std::vector<std::string> corpus(const std::string& testdata) {
    std::vector<std::string> files;
    const char* env = std::getenv("CORPUS");
    std::string dir;
    DIR* d = nullptr;
    for (std::string c : {std::string(env ? env : ""), testdata + "/../../shared/corpus",
                          std::string("/work/shared/corpus")}) {
        if (c.empty() || !(d = opendir(c.c_str()))) continue;
        dir = c;
        break;
    }
    if (!d) return files;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && std::string(e->d_name) != "PROVENANCE.md")
            files.push_back(dir + "/" + e->d_name);
    closedir(d);
    return files;
}

}  // namespace support
