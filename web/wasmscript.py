# The program's WebAssembly as a script (base64), for a page opened as a
# file://, from where the browser fetches nothing but loads scripts
# (cmake/web.cmake runs it after the link; web/page.js loads its output).
#
#   python3 web/wasmscript.py backplot.wasm backplot.wasm.js
import base64
import sys

wasm, out = sys.argv[1:3]
with open(wasm, "rb") as f:
    text = base64.b64encode(f.read()).decode("ascii")
with open(out, "w") as f:
    f.write("// backplot.wasm, for a page opened from a file (web/page.js).\n")
    f.write('window.backplotWasm = "' + text + '";\n')
