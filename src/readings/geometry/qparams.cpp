// qparams: Q parameter values and their substitution into block text.

#include "readings/geometry/qparams.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace geom {

void qparams::clear() { std::memset(has_, 0, sizeof has_); }

double* qparams::slot(qset s, int n) {
    if (n < 0) return nullptr;
    switch (s) {
    case qset::Q: return n < nq ? v_ + n : nullptr;
    case qset::QL: return n < nl ? v_ + nq + n : nullptr;
    case qset::QR: return n < nr ? v_ + nq + nl + n : nullptr;
    }
    return nullptr;
}

bool qparams::get(qset s, int n, double& v, bool& inrange) const {
    const double* p = slot(s, n);
    inrange = p != nullptr;
    v = 0;
    if (!p || !has_[p - v_]) return false;
    v = *p;
    return true;
}

double qparams::read(qset s, int n, diagnostics& diag, long line) const {
    double v;
    bool inrange;
    if (!get(s, n, v, inrange)) {
        char t[96];
        if (!inrange) std::snprintf(t, sizeof t, "%s%d does not exist: taken as 0", setname(s), n);
        else std::snprintf(t, sizeof t, "%s%d is read before it is set: taken as 0", setname(s), n);
        diag.warning(line, t);
    }
    return v;
}

bool qparams::set(qset s, int n, double v) {
    double* p = slot(s, n);
    if (!p) return false;
    *p = v;
    has_[p - v_] = true;
    return true;
}

bool qref(const char*& p, const char* e, qset& s, int& n) {
    const char* t = p;
    if (t >= e || *t != 'Q') return false;
    ++t;
    s = qset::Q;
    if (t < e && (*t == 'L' || *t == 'R')) s = *t == 'L' ? qset::QL : qset::QR, ++t;
    if (t >= e || *t < '0' || *t > '9') return false;
    long k = 0;
    while (t < e && *t >= '0' && *t <= '9') {
        if (k < 100000000) k = k * 10 + (*t - '0');
        ++t;
    }
    n = (int)k;
    p = t;
    return true;
}

std::size_t substitute(const char* p, const char* e, const qparams& q, char* out, std::size_t cap, bool& cut,
                       diagnostics& diag, long line) {
    std::size_t n = 0;
    cut = false;
    auto put = [&](const char* a, std::size_t k) {
        if (k > cap - n) k = cap - n, cut = true;
        std::memcpy(out + n, a, k);
        n += k;
    };
    bool quoted = false;
    while (p < e) {
        if (*p == '"') quoted = !quoted;
        const bool atq = !quoted && *p == 'Q' && (p + 1 < e) &&
                         ((p[1] >= '0' && p[1] <= '9') || p[1] == 'L' || p[1] == 'R');
        const char* r = p;
        qset s;
        int k;
        if (!atq || !qref(r, e, s, k)) {
            put(p, 1);
            ++p;
            continue;
        }
        const char* after = r;
        while (after < e && (*after == ' ' || *after == '\t')) ++after;
        if (after < e && *after == '=') {  // a name being assigned, not a value
            put(p, (std::size_t)(r - p));
            p = r;
            continue;
        }
        // A sign before the reference (blanks between) belongs to the value.
        double sign = 1;
        std::size_t back = n;
        while (back > 0 && (out[back - 1] == ' ' || out[back - 1] == '\t')) --back;
        if (back > 0 && (out[back - 1] == '+' || out[back - 1] == '-')) {
            sign = out[back - 1] == '-' ? -1 : 1;
            n = back - 1;
        }
        double v = q.read(s, k, diag, line) * sign;
        if (!(std::fabs(v) < 1e40)) v = v > 0 ? 1e40 : -1e40;
        char num[80];
        const int len = std::snprintf(num, sizeof num, std::fabs(v) < 1e15 ? "%+.10f" : "%+.0f", v);
        put(num, (std::size_t)len);
        p = r;
    }
    return n;
}

}  // namespace geom
