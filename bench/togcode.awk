# The benchmark program (bench/gencam) as G-code for the peer libraries:
# L -> G1 (G0 with FMAX), CC + C DR-/DR+ -> G2/G3 with I J from the pen,
# every other block a comment; decimal commas become points.
{
  gsub(",", ".")
  word = $2
  if (word == "L" || word == "C" || word == "CC") {
    out = ""; nx = px; ny = py; nz = pz; dr = ""
    for (i = 3; i <= NF; i++) {
      c = substr($i, 1, 1); v = substr($i, 2)
      if (c == "X") { nx = v + 0; out = out " X" v }
      else if (c == "Y") { ny = v + 0; out = out " Y" v }
      else if (c == "Z") { nz = v + 0; out = out " Z" v }
      else if (c == "F" && v != "MAX") out = out " F" v
      else if ($i == "FMAX") rapid = 1
      else if ($i == "DR-") dr = "G2"
      else if ($i == "DR+") dr = "G3"
    }
    if (word == "CC") { cx = nx; cy = ny; next }
    if (word == "L") { print (rapid ? "G0" : "G1") out; rapid = 0 }
    else printf "%s%s I%.4f J%.4f\n", (dr == "" ? "G2" : dr), out, cx - px, cy - py
    px = nx; py = ny; pz = nz
    next
  }
  sub(/^[0-9]+ /, ""); gsub(/[()]/, "")
  print "(" $0 ")"
}
