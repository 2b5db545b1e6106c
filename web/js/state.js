// The address bar is what the page shows: the part number, the drawing's choices and the
// page's language live in its query (pn, stroke, units, dims, lang), so a drawing can be bookmarked, shared and reached with
// back and forward. Every panel reads the choices from `state`; only `remember` writes them
// back to the address, and `fromAddress` reads them from it.

import { LANGUAGES } from "./i18n.js";

// A choice left null is the server's default (the catalogue's settings; the stroke as the
// desktop program chooses it). `kind` is the catalogue's reading of `pn`: cylinder or accessory.
// `lang` null: the browser's language.
export const state = { pn: "", kind: null, stroke: null, units: null, dims: null, lang: null };

const CHOICES = {
  stroke: ["0", "mid", "full"],
  units: ["in", "mm"],
  dims: ["on", "off"],
  lang: LANGUAGES,
};

// What the address asks for; a value the page does not know is the default.
export function fromAddress(search = location.search) {
  const params = new URLSearchParams(search);
  const wanted = { pn: (params.get("pn") ?? "").trim() };
  for (const [name, allowed] of Object.entries(CHOICES)) {
    const value = params.get(name);
    wanted[name] = allowed.includes(value) ? value : null;
  }
  return wanted;
}

// The drawing's parameters for the server: exactly what the address says.
export function drawingParams() {
  return { pn: state.pn, stroke: state.stroke, units: state.units, dims: state.dims };
}

// The address of what is shown, as a path and query.
export function addressOf(params = { ...drawingParams(), lang: state.lang }) {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) {
    if (value) search.set(name, value);
  }
  return "/" + (search.toString() ? "?" + search.toString() : "");
}

// The address bar follows the state. `push`: a new history entry (the user asked for it)
// rather than replacing the last.
export function remember(push) {
  const address = addressOf();
  if (address === location.pathname + location.search) return;
  if (push) history.pushState(null, "", address);
  else history.replaceState(null, "", address);
}

// The stroke position drawn when none was chosen: rod out for mounts beginning with R.
export function strokeShown() {
  if (state.stroke) return state.stroke;
  return state.pn.charAt(4) === "R" ? "full" : "0";
}
