// The page's title, header and footer: the maker and its catalogue as the ordering text
// names them (its first two lines, as on the drawings' title block), and in the footer the
// program that serves them, its version and the catalogue's revision.

import { t } from "./i18n.js";

const $ = (id) => document.getElementById(id);
const names = { maker: "", catalogue: "", pn: "" };
let shown = null; // what the footer says

function retitle() {
  const who = [names.maker, names.catalogue].filter(Boolean).join(" – ") || t("page.maker");
  document.title = names.pn ? `${names.pn} – ${names.maker || who}` : who;
}

// The ordering text's lines: the maker, then the catalogue's name.
export function showMaker(lines) {
  names.maker = (lines?.[0] ?? "").trim();
  names.catalogue = (lines?.[1] ?? "").trim();
  // The catalogue's own names, in no language of the page's.
  for (const [id, text] of [
    ["maker", names.maker],
    ["catalogue-name", names.catalogue],
  ]) {
    if (!text) continue;
    $(id).textContent = text;
    delete $(id).dataset.msg;
  }
  retitle();
}

// The part number the page shows, first in the title so a tab or bookmark says it.
export function showPart(pn) {
  names.pn = pn;
  retitle();
}

// The page's words in a new language.
export function relabel() {
  retitle();
  if (shown) showProgram(shown);
}

// The program, its version and the catalogue's revision, as /api/version says them.
export function showProgram({ program, version, catalogue }) {
  if (program) $("program-name").textContent = program === "pistra-server" ? "Pistra" : program;
  $("program-version").textContent = version ? ` ${version}` : "";
  $("catalogue-revision").textContent = catalogue ? t("foot.revision", { revision: catalogue }) : "";
  shown = { program, version, catalogue };
}
