// What the server can make, asked once in /api/version: the page offers a model, a
// datasheet, a paper or a zip only when the server says it makes them. A server that does
// not say is taken to make the drawings alone.

import { api } from "./api.js";
import { failed } from "./connection.js";

export const features = {
  known: false,
  glb: false,
  datasheet: false,
  background: false,
  zip: false,
  papers: [],
  languages: [], // of the words on drawings and datasheets, besides English
  program: "",
  version: "",
  catalogue: "",
};

let asking = null;

// Asks (again, after the server was lost, or once more for a catalogue that changed) and
// resolves when the answer is in; without an answer the features stay as they were.
export function detect() {
  asking = (async () => {
    try {
      const answer = await api.version();
      const can = answer.can ?? {};
      Object.assign(features, {
        glb: (can.models ?? []).includes("glb"),
        datasheet: Boolean(can.datasheet),
        background: (can.backgrounds ?? []).includes("black"),
        zip: Boolean(can.zip),
        papers: (can.papers ?? []).filter((p) => p !== "fit"),
        languages: can.languages ?? [],
        program: answer.program ?? "",
        version: answer.version ?? "",
        catalogue: answer.catalogue ?? "",
      });
    } catch (error) {
      failed(error);
    }
    features.known = true;
  })();
  return asking;
}

// Resolves once the first answer is in (the first drawing waits for it).
export function known() {
  return asking ?? detect();
}
