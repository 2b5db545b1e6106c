// Runs the Khronos glTF validator (vendored in tests/vendor/gltf-validator) on one GLB file.
// Prints "errors: N", "warnings: N", "infos: N", "hints: N", then one "CODE SEVERITY POINTER
// MESSAGE" line per issue; exits 1 when the file has errors, 2 when it cannot be read.
"use strict";
const fs = require("fs");
const path = require("path");
const validator = require(path.join(__dirname, "..", "vendor", "gltf-validator"));

const file = process.argv[2];
let bytes;
try {
  bytes = new Uint8Array(fs.readFileSync(file));
} catch (error) {
  console.log(`cannot read ${file}: ${error.message}`);
  process.exit(2);
}
validator
  .validateBytes(bytes, { uri: path.basename(file), format: "glb", maxIssues: 100 })
  .then((report) => {
    const issues = report.issues;
    console.log(`errors: ${issues.numErrors}`);
    console.log(`warnings: ${issues.numWarnings}`);
    console.log(`infos: ${issues.numInfos}`);
    console.log(`hints: ${issues.numHints}`);
    const severity = ["error", "warning", "info", "hint"];
    for (const m of issues.messages) {
      console.log(`${m.code} ${severity[m.severity]} ${m.pointer || ""} ${m.message}`);
    }
    process.exit(issues.numErrors > 0 ? 1 : 0);
  })
  .catch((error) => {
    console.log(`validator failed: ${error}`);
    process.exit(2);
  });
