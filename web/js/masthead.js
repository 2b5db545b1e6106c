// The page's title, header and footer: the maker and its catalogue as the ordering text
// names them (its first two lines, as on the drawings' title block), and in the footer the
// program that serves them, its version and the catalogue's revision.

const $ = (id) => document.getElementById(id);
const names = { maker: "", catalogue: "", pn: "" };

function retitle() {
  const who = [names.maker, names.catalogue].filter(Boolean).join(" – ") || "Air cylinders";
  document.title = names.pn ? `${names.pn} – ${names.maker || who}` : who;
}

// The ordering text's lines: the maker, then the catalogue's name.
export function showMaker(lines) {
  names.maker = (lines?.[0] ?? "").trim();
  names.catalogue = (lines?.[1] ?? "").trim();
  if (names.maker) $("maker").textContent = names.maker;
  if (names.catalogue) $("catalogue-name").textContent = names.catalogue;
  retitle();
}

// The part number the page shows, first in the title so a tab or bookmark says it.
export function showPart(pn) {
  names.pn = pn;
  retitle();
}

// The program, its version and the catalogue's revision, as /api/version says them.
export function showProgram({ program, version, catalogue }) {
  if (program) $("program-name").textContent = program === "pistra-server" ? "Pistra" : program;
  $("program-version").textContent = version ? ` ${version}` : "";
  $("catalogue-revision").textContent = catalogue ? `, catalogue revision ${catalogue}` : "";
}
