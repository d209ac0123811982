// expr: the value of a Q parameter formula, `Q2 * 2 + SIN(Q3)`: operators
// + - * / ^ % (and DIV, LEN, ANG of the FN forms), parentheses, the
// functions SQ SQRT SIN COS TAN ASIN ACOS ATAN ABS INT FRAC NEG LN LOG EXP
// SGN and PI; angles in degrees. A function takes the signed operand after
// it (`SIN Q3 * 2` is (sin Q3) * 2); ^ binds before a sign (`-2^2` is -4).
#pragma once

#include "readings/geometry/diag.h"
#include "readings/geometry/qparams.h"

namespace geom {

// Evaluates [p, e); false with why set for a division by zero, a root of a
// negative number, a function outside its domain or text that is no
// formula. Unset parameters read as 0 with a warning at line (flow).
bool evaluate(const char* p, const char* e, const qparams& q, double& v, const char*& why, diagnostics& diag,
              long line);

}  // namespace geom
