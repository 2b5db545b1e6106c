// The drawing's dimensions as a lettered table beside it: A, B, C ... each in inches and in
// millimetres, readable on a phone without zooming, and the same letters put on the drawing
// the page shows, beside the values they stand for. The table comes from the server
// (/api/dimensions, through api.js), which letters the values of the drawing it builds for
// the same part number, stroke, units and dimensions as the picture.
//
// Interface: showDimensionTable(element, svg, params) fills `element` (a placeholder of the
// page) and marks `svg` (the drawing shown, with its "pistra-view" description); called again
// for every new drawing, it replaces what an earlier call showed.

import { api } from "./api.js";
import { parseView } from "./viewer.js";

const SVG_NS = "http://www.w3.org/2000/svg";
const SIGN = { diameter: "\u00d8", radius: "R", length: "" };

let shownSerial = 0;

// A value with its sign as the drawing writes it: "1.000Ø", "R.25", "4.750".
export function withSign(entry, value) {
  if (!value) return "";
  return entry.kind === "radius" ? `R${value}` : `${value}${SIGN[entry.kind] ?? ""}`;
}

// The letters on the drawing: a small labelled circle just above each value's anchor, in the
// picture's pixels (pixel = drawing * scale + offset, y measured down from the top).
export function markDrawing(svg, dimensions) {
  svg.querySelector("g.dim-letters")?.remove();
  const view = parseView(svg.querySelector("desc")?.textContent);
  if (!view || dimensions.length === 0) return 0;
  const [, , width] = (svg.getAttribute("viewBox") ?? "0 0 1000").split(/[ ,]+/).map(Number);
  const size = Math.max(11, (width || 1000) / 90);
  const group = document.createElementNS(SVG_NS, "g");
  group.setAttribute("class", "dim-letters");
  group.setAttribute("font-size", String(size));
  group.setAttribute("text-anchor", "middle");
  for (const d of dimensions) {
    const x = d.x * view.scale + view.xoff;
    const y = view.height - (d.y * view.scale + view.yoff) - size * 1.1;
    const mark = document.createElementNS(SVG_NS, "g");
    mark.setAttribute("class", "dim-letter");
    const ring = document.createElementNS(SVG_NS, "circle");
    ring.setAttribute("cx", String(x));
    ring.setAttribute("cy", String(y));
    ring.setAttribute("r", String(size * 0.75));
    ring.setAttribute("fill", "#ffd54f");
    ring.setAttribute("stroke", "#000000");
    ring.setAttribute("stroke-width", "1");
    const letter = document.createElementNS(SVG_NS, "text");
    letter.setAttribute("x", String(x));
    letter.setAttribute("y", String(y + size * 0.35));
    letter.setAttribute("fill", "#000000");
    letter.textContent = d.letter;
    mark.append(ring, letter);
    group.append(mark);
  }
  svg.append(group);
  return dimensions.length;
}

// The table itself: letter, inches, millimetres.
export function fillTable(element, answer) {
  element.replaceChildren();
  if (!answer.dimensions?.length) return;
  const table = document.createElement("table");
  table.className = "dim-table";
  const caption = document.createElement("caption");
  caption.textContent = "Dimensions";
  const head = document.createElement("thead");
  const headRow = document.createElement("tr");
  for (const title of ["Letter", "in", "mm"]) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = title;
    headRow.append(th);
  }
  head.append(headRow);
  const body = document.createElement("tbody");
  for (const d of answer.dimensions) {
    const row = document.createElement("tr");
    const letter = document.createElement("th");
    letter.scope = "row";
    letter.textContent = d.letter;
    const inches = document.createElement("td");
    inches.textContent = withSign(d, d.in);
    const mm = document.createElement("td");
    mm.textContent = withSign(d, d.mm);
    row.append(letter, inches, mm);
    body.append(row);
  }
  table.append(caption, head, body);
  element.append(table);
}

export async function showDimensionTable(element, svg, params) {
  if (!element) return;
  const serial = ++shownSerial;
  try {
    const answer = await api.dimensions(params);
    if (serial !== shownSerial) return;
    fillTable(element, answer);
    if (svg) markDrawing(svg, answer.dimensions ?? []);
  } catch {
    // The drawing stands without its table; the next drawing asks again.
    if (serial === shownSerial) element.replaceChildren();
  }
}
