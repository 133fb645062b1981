#!/usr/bin/env node
// The closing table of `make bench`: every goal the benchmarks recorded (one
// tab-separated line each: benchmark, measure, ratio, goal, verdict), in the
// order they ran. Exits 1 when a goal was missed or none was recorded.
//
//   node tools/bench_summary.mjs <goals file>

import { existsSync, readFileSync } from "node:fs";

const file = process.argv[2];
if (file === undefined) {
  console.error("usage: node tools/bench_summary.mjs <goals file>");
  process.exit(2);
}
const rows = existsSync(file)
  ? readFileSync(file, "utf8")
      .split("\n")
      .filter((line) => line !== "")
      .map((line) => line.split("\t"))
  : [];
if (rows.length === 0) {
  console.error(`no goals were recorded in ${file}`);
  process.exit(1);
}

const header = ["benchmark", "measure", "ratio", "goal", ""];
const widths = header.map((title, i) =>
  Math.max(title.length, ...rows.map((row) => (row[i] ?? "").length)),
);
const line = (cells) =>
  cells
    .map((cell, i) =>
      i === 2 || i === 3 ? cell.padStart(widths[i]) : cell.padEnd(widths[i]),
    )
    .join("  ")
    .trimEnd();
const missed = rows.filter((row) => row[4] !== "met");

console.log("");
console.log("Goals of this run");
console.log(line(header));
for (const [bench, measure, ratio, goal, verdict] of rows) {
  console.log(line([bench, measure, `${ratio}x`, `<= ${goal}x`, verdict]));
}
console.log(
  missed.length === 0
    ? `every goal met (${String(rows.length)})`
    : `${String(missed.length)} of ${String(rows.length)} goals NOT MET`,
);
process.exit(missed.length === 0 ? 0 : 1);
