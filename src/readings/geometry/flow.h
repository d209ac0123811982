// flow: the order in which the geometry reading runs a program's blocks.
// Hands the machine its blocks one at a time, with Q values put in, and
// runs the program's control flow itself: labels, subprogram calls and
// section repeats (CALL LBL, REP), jumps (FN 9-12), Q parameter blocks,
// called programs (CALL PGM), cycle definitions and calls. Streaming: labels
// are found through one index of file places per file, built the first
// time a label is looked for; a jump or a call seeks. A pass stops after a
// budget of work: the blocks it runs and the moves they expand into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "readings/geometry/block.h"
#include "readings/geometry/blockcache.h"
#include "readings/geometry/blockreader.h"
#include "readings/geometry/contours.h"
#include "readings/geometry/cycles.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/filenames.h"
#include "readings/geometry/machine.h"
#include "readings/geometry/pipeline.h"
#include "readings/geometry/qparams.h"
#include "linereader.h"

namespace geom {

class flow final : public contoursource {
public:
    static constexpr int maxdepth = 8;              // calls of labels and programs, nested
    static constexpr long defaultlimit = 10000000;  // the work of this many short blocks per pass
    static constexpr std::size_t blockunit = 32;    // a block costs 1 + its length / blockunit
    static constexpr long seekcost = 2;             // and a jump, a call or a return this much more
    static constexpr std::size_t maxlabels = 4096;  // per file; a label beyond is not found
    static constexpr std::size_t maxfiles = 64;     // programs one run calls
    static constexpr std::size_t maxrepeats = 32;   // section repeats under way at once

    // p: the stages the machine's moves go through, whose frame the cycles
    // set and whose state the checkpoints keep; the pass driver wires it.
    flow(diagnostics& d, machine& m, pipeline& p);
    ~flow();
    // Starts a pass over the program `name`, open as f and read by rd and
    // br (begun on it), the pipeline wired to its consumer; limit: executed
    // blocks (each pass).
    void start(scan::reader& rd, blockreader& br, dos::file* f, const char* name, long limit);
    // The next block of the run; false at its end (END PGM, M2, M30, the
    // file's end, the budget). formachine: b is for the machine; else the
    // flow ran it (each pass).
    bool next();
    // One block read elsewhere (the parallel pass): its text [p, e), its
    // first line, whether it was cut, and its parse when made already
    // (null: parsed here); false past the block limit. Then as next.
    bool take(const char* p, const char* e, long lineno, bool cut, const block* parsed);
    // Whether the run goes on: no END PGM, M2 or M30 yet, the budget not spent (each pass).
    bool ready() const { return !over_ && !mach_->ended(); }
    // A consumer ended the pass in the middle of a block's moves (a key): the pass is not whole (the pass
    // loop).
    bool interrupted() const { return pipe_->work().interrupted(); }
    // Whether running the block parsed as pb, text [p, e), may move in the
    // file (labels, calls, jumps, a called program's end): the parallel
    // pass hands the flow its reader first.
    bool needsstream(const block& pb, const char* p, const char* e) const;
    // After the machine ran b: the cycle calls of M99 and M89 (each pass).
    // A block with no M function while no cycle is modal, most, leaves at once.
    void after() {
        if (b.nm || cyc_.modal) afterany();
    }
    // The end of a pass: called programs still open are closed (each pass).
    void stop();
    // The end of a whole pass: a file that was no conversational program says so (each pass).
    void finish();
    // The names of the files the run read, by their number in the linerefs:
    // the called programs and the tool table (the diagnostics' list, the
    // moves table, the strip, --check).
    const filenames& names() const { return names_; }
    // The frame in force, the tilt of the working plane with it (the stock).
    const frame& framenow() const { return pipe_->framenow(); }
    // Whether the block after this one in its file may be an RND or CHF (machine).
    bool cornernext() const { return br_->cornernext(); }
    // The path of a contour subprogram for the SL cycles, run on a machine
    // of its own; the stream goes back where it stood (cycles, at their calls).
    bool contour(long label, int plane, double tol, contourpath& out, char* err, std::size_t cap) override;
    // The path of a contour program SEL CONTOUR's description declares, run
    // as contour runs a subprogram (cycles, at their calls).
    bool contourfile(const std::string& path, int plane, double tol, contourpath& out, char* err,
                     std::size_t cap) override;
    // A program name as CALL PGM finds it, from the running program's folder (cycles: CONTOUR DEF).
    std::string locate(const std::string& name) const override { return findfile(name, ".h").string(); }
    // The file the block came from (look-ahead).
    dos::file* file() const { return curf_; }
    // The tool table to read at the first pass instead of a TOOL.T beside
    // the program (--tools); "" looks beside it (the reading, once).
    void tooltable(const std::string& path) { toolspath_ = path; }

    struct place;
    // Where the pass stands between two blocks, into p; false on a stream
    // that cannot go back (stepping's checkpoints, after a block).
    bool save(place& p) const;
    // Goes on from p in a pass started on the same program: the programs
    // called then are opened again at their places; false, with nothing
    // changed, when one cannot be (stepping's checkpoints, after start).
    bool restore(const place& p);
    // As save, the next block to be read at `at`, lineno lines before it:
    // the pass over threads, whose reader stands elsewhere (blocksource's window edges).
    void saveat(place& p, const scan::spot& at, long lineno) const;
    // A span job's flow (plotspans.h) goes on from p on no stream: it is
    // handed its blocks (take) and runs only those that read no file
    // (plotspans' plain blocks); limit as start's. The pipeline wired first.
    void adopt(const place& p, long limit);
    // Whether the run stands in the program run itself, in no call (blocksource's window edges).
    bool plain() const { return calls_.empty() && cur_ == 0; }
    // Whether M89 has the cycle called after each positioning block (plotspans.h).
    bool modalcycle() const { return cyc_.modal; }
    // The points PATTERN DEF holds, which a place keeps (plotspans' memory).
    std::size_t patternsize() const { return npattern_; }

    block b;
    bool formachine = false;
    long line = 0;  // lineref of the block

private:
    // What a place holds as plain values, put back (restore, adopt: one list, as saveat's).
    void takevalues(const place& p);
    struct key {
        bool named = false;
        long num = 0;
        bool big = false;  // more digits than a label number has: saturated, an error where used
        char name[48] = "";
        bool operator==(const key& o) const;
    };
    struct label {
        key k;
        scan::spot at;
        long lineno;
    };
    struct progfile {
        std::string path, base, canon;
        bool indexed = false;
        std::vector<label> labels;
        scan::spot start;
    };
    struct callframe {
        bool pgm = false;
        int file = 0;
        dos::file* f = nullptr;
        scan::spot back;
        long backline = 0;
        int rem = 0;  // a subprogram called with REP: runs still to come
        scan::spot target;
        long targetline = 0;
        // CALL PGM: the called program's size and time of change when it was
        // opened; a checkpoint inside it goes on only in that same file.
        long long size = -1, when = 0;
    };
    // Where a call returns to: the block after the calling one.
    callframe returnpoint(bool pgm) const;
    struct repeat {
        int file;
        long callline;
        int rem;
    };

    const label* find(const key& k);
    // The label a call or a jump goes to; null when it is not there or the
    // stream cannot go back, the error saying so and ending in `otherwise`
    // (CALL LBL, FN 9-12).
    const label* reach(const key& k, const char* otherwise);
    void index(int file);
    void seekto(const scan::spot& s, long lineno);
    // after's work: M99, M89, M91/M92 and the modal cycle's call (after).
    void afterany();
    // The budget is spent: the error at the block `at`, and the pass ends (take, next).
    bool stopat(long at);
    bool readkey(const char*& p, const char* e, key& k);
    void showkey(const key& k, char* out, std::size_t cap);
    void labelblock(const char* p, const char* e);
    void callblock(const char* p, const char* e);
    void callpgm(const char* p, const char* e);
    void jump(const char* p, const char* e);
    void qblock(const char* p, const char* e, int fn);
    void cycleblock(const char* p, const char* e);
    void patternblock(const char* p, const char* e);
    void selblock(const char* p, const char* e);
    // SEL CONTOUR, its text [p, e) after the two words: the contour
    // description program read for the SL cycles (selblock).
    void selcontour(const char* p, const char* e);
    // Runs the blocks br reads (file `file`) on a machine of its own, their
    // moves kept in out; what names it in the warnings; sub: a subprogram,
    // ended by a label (contour, contourfile).
    void runpath(blockreader& br, int file, int plane, double tol, contourpath& out, const char* what,
                 bool sub);
    void pointtable();
    void toolblock(const char* p, const char* e);
    void toolread(const char* p, const char* e);
    bool sysread(const char* p, const char* e, double& v);
    // The tool in the spindle told down the sink (a TOOL CALL, a pass's start).
    void telltool();
    std::filesystem::path findfile(std::string name, const char* ext) const;
    // The same from the folder dir (a contour description program's contours).
    std::filesystem::path findfile(std::string name, const char* ext, const std::filesystem::path& dir) const;
    bool returnpgm();
    // The size and time of change of the file at path; size -1 when it cannot be looked at.
    static void filestamp(const std::string& path, long long& size, long long& when);
    const char* subst(const char* p, const char* e, const char*& end);
    // The Q references of the block [p, e), the k-th's value (its sign in)
    // into vals[k], read as subst reads them; false when the block has
    // more than cache_ keeps (blocks run again).
    bool readspots(const blockcache::entry& en, double* vals);
    // A block run again after a jump or a call: its parse kept, into b; false: not kept.
    bool keptparse(const char* p, const char* e);
    // A block with Q words run again: its parse kept, the values put in; false: not kept.
    bool keptmotion(const char* p, const char* e);
    // A formula run again, compiled: as evaluate (Q parameter blocks).
    bool formula(const char* p, const char* e, double& v, const char*& why);
    // A jump run again, its conditions compiled; false: not kept (FN 9-12, IF).
    bool keptjump(const char* p, const char* e);
    // The jump's text with its Q values in, [s, end) (jump, keptjump).
    void jumptext(const char* s, const char* end);
    int fileid(const std::string& path, const std::string& base, const std::string& canon);

    diagnostics* diag_;
    machine* mach_;
    qparams q_;
    pipeline* pipe_;
    cycles cyc_;
    // PATTERN DEF: the points a cycle call runs at, until the next PATTERN
    // DEF; at most maxpattern, the rest dropped with a warning.
    static constexpr std::size_t maxpattern = 1024;
    double pattern_[maxpattern][3];
    std::size_t npattern_ = 0;
    // SEL PATTERN: the point table CYCL CALL PAT reads, and its reader.
    std::string table_;
    std::unique_ptr<scan::reader> tablerd_;
    // SEL PGM: the program CALL SELECTED PGM calls, as the block names it.
    std::string selpgm_;
    // SEL CONTOUR's programs, read beside the program's stream.
    std::unique_ptr<scan::reader> siderd_;
    std::unique_ptr<blockreader> sidebr_;
    scan::reader* rd_ = nullptr;
    blockreader* br_ = nullptr;
    long limit_ = defaultlimit, executed_ = 0;
    int lastfile_ = -1;  // the file and line of the block before, for the lines passed over
    long lastline_ = 0;
    bool over_ = false;
    bool begun_ = false;     // the program run's BEGIN PGM has run, or its lack was told
    bool readable_ = false;  // a block of the program run read as the format's
    bool unread_ = false;    // a block of it the reading does not know
    bool program(const char* p, const char* e);
    int cur_ = 0;
    dos::file* curf_ = nullptr;
    std::vector<progfile> files_;
    filenames names_;
    std::vector<callframe> calls_;
    repeat repeats_[maxrepeats];
    std::size_t nrepeats_ = 0;
    static constexpr std::size_t textcap = 2 * blockreader::cap + 64;
    std::unique_ptr<char[]> text_;  // a block with its Q values put in, textcap characters
    blockcache cache_;
    bool looped_ = false;  // the pass has jumped or called: blocks may run again
    std::string toolspath_;
    bool toolsread_ = false;

public:
    // A pass's state between two blocks: called programs by their number in
    // the run, not by stream, since every pass opens its own.
    struct place {
        explicit place(const flow& f) : stages(*f.pipe_), cyc(f.cyc_) {}
        qparams q;
        pipeline::state stages;
        cycles cyc;
        std::vector<std::array<double, 3>>
            pattern;  // npattern points: a place is kept for every window (plotspans)
        std::size_t npattern = 0;
        std::string table, selpgm;
        long executed = 0;
        int lastfile = -1;
        long lastline = 0;
        bool over = false;
        int cur = 0;
        std::vector<callframe> stack;
        repeat repeats[maxrepeats];
        std::size_t nrepeats = 0;
        scan::spot at;
        long lineno = 0;
        bool begun = false, readable = false, unread = false;
    };
};

}  // namespace geom
