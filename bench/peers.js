// The peer libraries on a G-code file: node bench/peers.js parser|toolpath FILE
// (run by bench/peers.sh from the folder npm installed them into).
const which = process.argv[2], file = process.argv[3];
const t0 = process.hrtime.bigint();
const done = (n) => {
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    console.log(`${which} ${ms.toFixed(1)} ms ${n} items`);
};
if (which === "parser") {
    const { parseFile } = require("gcode-parser");
    let n = 0;
    parseFile(file, (err, results) => {
        if (err) throw err;
        done(results.length);
    }).on("data", () => ++n);
} else {
    const Toolpath = require("gcode-toolpath");
    let n = 0;
    const tp = new Toolpath({ addLine: () => ++n, addArcCurve: () => ++n });
    tp.loadFromFile(file, (err) => {
        if (err) throw err;
        done(n);
    });
}
