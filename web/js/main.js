// The configurator page: a part number typed or built, checked by the server, drawn, with
// its downloads, accessories and the ordering information. The address bar carries what is
// shown (pn, stroke, units, dims) so a drawing can be bookmarked, shared and reached with
// back and forward.

import { api, Unreachable } from "./api.js";
import {
  Catalogue,
  bothUnits,
  inUnits,
  inWords,
  inches,
  lengthCode,
  strokeReadout,
  typedSixteenths,
} from "./partnumber.js";
import { ModelView } from "./model.js";
import { mountSizing } from "./sizing.js";
import { Viewer } from "./viewer.js";
import { showDimensionTable } from "./dimtable.js";

const CHECK_DELAY_MS = 300;
const RETRY_MS = 5000;
const FIRST_STROKE = 16; // a first build is a one-inch stroke, the catalogue's typical length
const NARROW = "(max-width: 60rem)";
const $ = (id) => document.getElementById(id);

const ui = {
  form: $("pn-form"),
  pn: $("pn"),
  status: $("pn-status"),
  detail: $("pn-detail"),
  next: $("builder-next"),
  strokeLen: $("stroke-len"),
  midLen: $("mid-len"),
  strokeNote: $("stroke-note"),
  strokeMax: $("stroke-max"),
  staleNote: $("stale-note"),
  panel: $("drawing-panel"),
  print: $("print"),
  printTitle: $("print-title"),
  paper: $("paper"),
  paperChoice: $("paper-choice"),
  views: $("views"),
  modelBox: $("model-box"),
  model: $("model"),
  modelFit: $("model-fit"),
  modelStatus: $("model-status"),
  explained: $("pn-explained"),
  bore: $("bore"),
  mount: $("mount"),
  options: $("options"),
  optionBoxes: $("option-boxes"),
  strokeBar: $("stroke-bar"),
  midRow: $("mid-row"),
  midBar: $("mid-bar"),
  strokeReadout: $("stroke-readout"),
  extensions: $("extensions"),
  rod: $("rod-ext"),
  rodLen: $("rod-ext-len"),
  rodReadout: $("rod-ext-readout"),
  thread: $("thread-ext"),
  threadLen: $("thread-ext-len"),
  threadReadout: $("thread-ext-readout"),
  built: $("built-pn"),
  strokeChoice: $("stroke-choice"),
  strokeMid: $("stroke-mid"),
  dims: $("dims"),
  whole: $("whole"),
  zoomIn: $("zoom-in"),
  zoomOut: $("zoom-out"),
  view: $("view"),
  coords: $("coords"),
  serverMessage: $("server-message"),
  tabThis: $("tab-this"),
  tabAll: $("tab-all"),
  accThis: $("acc-this"),
  accAll: $("acc-all"),
  order: $("order-lines"),
};

const viewer = new Viewer(ui.view, ui.coords);
const modelView = new ModelView(ui.model, ui.modelStatus);

// What is shown: the accepted part number and the drawing choices. A choice left null is the
// server's default (the catalogue's settings; the stroke as the desktop program chooses it).
const state = { pn: "", kind: null, stroke: null, units: null, dims: null };
let catalogue = null;
let checkTimer = 0;
let checkSerial = 0;
let drawSerial = 0;
let pictureSize = null;
let thisCylinderFor = "";
let lastAnswer = null; // the catalogue's reading of the last accepted part number
let shown = null; // what the drawing on screen is: {pn, kind, stroke, units, dims}
let pendingCheck = null; // a check the server could not answer, sent again when it is back
const descriptions = new Map(); // accessory part number -> its description
let orderAddress = null; // the ordering text's e-mail link
// Routes and parameters of the server this page learns by asking (an older server lacks them).
const features = { glb: false, datasheet: false, background: false, papers: [] };
let featuresKnown = false;
let detecting = null; // the first asking, which the first drawing waits for

// --- Server reachability ---------------------------------------------------------------------

let retryTimer = 0;
function serverLost() {
  ui.serverMessage.textContent =
    "The Pistra server cannot be reached. The page tries again every few seconds; " +
    "check that the server is running.";
  ui.serverMessage.hidden = false;
  if (!retryTimer) retryTimer = setTimeout(retry, RETRY_MS);
}
async function retry() {
  retryTimer = 0;
  if (!(await api.healthy())) {
    retryTimer = setTimeout(retry, RETRY_MS);
    return;
  }
  ui.serverMessage.hidden = true;
  ui.serverMessage.textContent = "";
  if (!catalogue) loadCatalogue();
  loadLists();
  detectFeatures();
  if (pendingCheck) {
    const { push, stroke, reveal } = pendingCheck;
    pendingCheck = null;
    check(push, stroke, reveal);
  } else if (state.pn) {
    draw(false);
  }
}

// Runs an answer's handler; a lost server is said once at the top, other failures where
// they happened.
function failed(error, where) {
  if (error instanceof Unreachable) {
    serverLost();
  } else {
    where(error.message);
  }
}

// --- The address bar ---------------------------------------------------------------------------

function stateFromAddress() {
  const params = new URLSearchParams(location.search);
  const pick = (name, allowed) => {
    const value = params.get(name);
    return allowed.includes(value) ? value : null;
  };
  return {
    pn: (params.get("pn") ?? "").trim(),
    stroke: pick("stroke", ["0", "mid", "full"]),
    units: pick("units", ["in", "mm"]),
    dims: pick("dims", ["on", "off"]),
  };
}

function drawingParams() {
  return { pn: state.pn, stroke: state.stroke, units: state.units, dims: state.dims };
}

function remember(push) {
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(drawingParams())) {
    if (value) params.set(name, value);
  }
  const address = "/" + (params.toString() ? "?" + params.toString() : "");
  if (address === location.pathname + location.search) return;
  if (push) history.pushState(null, "", address);
  else history.replaceState(null, "", address);
}

// --- Checking and drawing ------------------------------------------------------------------

function setStatus(text, kind) {
  ui.status.textContent = text;
  ui.status.dataset.kind = kind;
}

function explain(answer) {
  const rows = [];
  if (answer.kind === "cylinder") {
    rows.push(["Bore", answer.bore.label], ["Mount", answer.mount.label]);
    const length = (l) => `${l.in} in (${l.mmText} mm)`;
    rows.push(["Stroke", length(answer.stroke)]);
    if (answer.midPosition) rows.push(["Mid position", length(answer.midPosition)]);
    if (answer.options.length) rows.push(["Options", answer.options.map((o) => o.label).join(", ")]);
    if (answer.rodExtension) rows.push(["Rod extension", length(answer.rodExtension)]);
    if (answer.threadExtension) rows.push(["Thread extension", length(answer.threadExtension)]);
  } else {
    rows.push(["Accessory", answer.partNumber]);
    const description = descriptions.get(answer.partNumber);
    if (description) rows.push(["Description", description]);
  }
  ui.explained.replaceChildren();
  for (const [term, value] of rows) {
    const dt = document.createElement("dt");
    dt.textContent = term;
    const dd = document.createElement("dd");
    dd.textContent = value;
    ui.explained.append(dt, dd);
  }
  ui.explained.hidden = false;
}

// Checks the part number in the field and draws it when the catalogue accepts it.
// `push`: a new entry in the history (the user asked for it) rather than replacing the last.
// `stroke`: the stroke position the address names for this part number, if any.
// `reveal`: bring the drawing into view once it is drawn (a narrow screen shows it far below).
async function check(push, stroke = null, reveal = false) {
  clearTimeout(checkTimer);
  pendingCheck = null;
  const text = ui.pn.value.trim();
  const serial = ++checkSerial;
  showDetail(null);
  updateFreshness();
  if (text === "") {
    setStatus("Enter Part Number", "idle");
    return;
  }
  loadPartNumber(text, null);
  // The server takes printable ASCII without blanks; anything else is not worth asking.
  if (!/^[\x21-\x7e]{1,64}$/.test(text)) {
    setStatus("A part number has no blanks and only the letters, digits and signs of the catalogue.", "error");
    ui.explained.hidden = true;
    return;
  }
  setStatus("Checking " + text + " ...", "busy");
  let answer;
  try {
    answer = await api.check(text);
  } catch (error) {
    if (serial !== checkSerial) return;
    if (error instanceof Unreachable) {
      pendingCheck = { push, stroke, reveal };
      setStatus(`Waiting for the server to check ${text} ...`, "busy");
    }
    failed(error, (message) => setStatus(message, "error"));
    return;
  }
  // A later keystroke or builder choice has its own check, sent or still to be sent: the
  // answer for an older text must not set the builder back to it.
  if (serial !== checkSerial || ui.pn.value.trim() !== text) return;
  if (answer.error) {
    setStatus(answer.error.text, "error");
    showDetail(answer.error.detail ?? answer.detail ?? null);
    ui.explained.hidden = true;
    return;
  }
  lastAnswer = answer;
  loadPartNumber(answer.partNumber, answer);
  explain(answer);
  const isNew = answer.partNumber !== state.pn;
  if (isNew) {
    state.pn = answer.partNumber;
    state.kind = answer.kind;
    // A new part number starts where the desktop program starts it, unless the address says.
    state.stroke = stroke;
  }
  state.kind = answer.kind;
  setStatus(
    answer.kind === "accessory" ? `${answer.partNumber}: accessory` : `${answer.partNumber}: cylinder`,
    "ok",
  );
  if (isNew || !viewer.svg) {
    remember(push);
    await draw(false);
  }
  updateFreshness();
  if (reveal && serial === checkSerial && viewer.svg) revealDrawing();
}

// The refusal's account of which characters are wrong, beside the field.
function detailText(detail) {
  if (detail === null || detail === undefined) return "";
  if (typeof detail === "string") return detail;
  if (Array.isArray(detail)) return detail.map(detailText).filter(Boolean).join(" ");
  if (typeof detail === "object") return detail.text ?? detail.message ?? "";
  return String(detail);
}
function showDetail(detail) {
  const text = detailText(detail);
  ui.detail.textContent = text;
  ui.detail.hidden = text === "";
}

function revealDrawing() {
  if (!window.matchMedia(NARROW).matches) return;
  const rect = ui.panel.getBoundingClientRect();
  if (rect.top >= 0 && rect.top < window.innerHeight / 3) return;
  const still = window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  ui.panel.scrollIntoView({ behavior: still ? "auto" : "smooth", block: "start" });
}

function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(() => check(true), CHECK_DELAY_MS);
}

// The stroke position drawn when none was chosen: rod out for mounts beginning with R.
function strokeShown() {
  if (state.stroke) return state.stroke;
  return state.pn.charAt(4) === "R" ? "full" : "0";
}

// Stroke choices as the desktop enables them: cylinders other than volume chambers; mid only
// for the multiposition mount.
function updateDrawingControls() {
  const cylinder = state.kind === "cylinder" && state.pn.charAt(4) !== "V";
  ui.strokeChoice.disabled = !cylinder;
  ui.strokeMid.disabled = !cylinder || state.pn.charAt(6) !== "-";
  for (const radio of document.querySelectorAll('input[name="stroke"]')) {
    radio.checked = state.pn !== "" && radio.value === strokeShown();
  }
  const units = state.units ?? viewer.view?.units ?? null;
  for (const radio of document.querySelectorAll('input[name="units"]')) {
    radio.checked = radio.value === units;
  }
  ui.dims.checked = state.dims ? state.dims === "on" : viewer.view ? viewer.view.dims : true;
  const ready = Boolean(viewer.svg);
  ui.whole.disabled = !ready;
  ui.zoomIn.disabled = !ready;
  ui.zoomOut.disabled = !ready;
  updateFreshness();
}

// Every download is of exactly what the drawing shows: its part number, stroke position,
// units and dimension choice. A picture is the size of the one on screen, on white paper
// when the server can do so.
const DOWNLOADS = [
  { id: "dl-step", ext: "step", url: (s) => api.modelUrl("step", modelParams(s)) },
  { id: "dl-stl", ext: "stl", url: (s) => api.modelUrl("stl", modelParams(s)) },
  { id: "dl-glb", ext: "glb", needs: "glb", url: (s) => api.modelUrl("glb", modelParams(s)) },
  { id: "dl-dxf", ext: "dxf", url: (s) => api.drawingUrl("dxf", { ...s.params, format: "cad" }) },
  {
    id: "dl-dxf-r12",
    ext: "dxf",
    suffix: "_r12",
    url: (s) => api.drawingUrl("dxf", { ...s.params, format: "minimal" }),
  },
  {
    id: "dl-pdf",
    ext: "pdf",
    url: (s) =>
      features.papers.length
        ? api.drawingUrl("pdf", { ...s.params, paper: ui.paper.value })
        : api.drawingUrl("pdf", { ...s.params, size: s.size }),
  },
  {
    id: "dl-datasheet",
    ext: "pdf",
    suffix: "_datasheet",
    needs: "datasheet",
    url: (s) =>
      api.datasheetUrl({ ...s.params, paper: features.papers.length ? ui.paper.value : null }),
  },
  { id: "dl-png", ext: "png", url: (s) => api.drawingUrl("png", pictureParams(s)) },
  { id: "dl-svg", ext: "svg", url: (s) => api.drawingUrl("svg", pictureParams(s)) },
];

function modelParams(s) {
  return { pn: s.params.pn, stroke: s.params.stroke, units: s.params.units };
}
function pictureParams(s) {
  const params = { ...s.params, size: s.size };
  if (features.background) params.background = "white";
  return params;
}

function setDownloads(source) {
  for (const d of DOWNLOADS) {
    const link = $(d.id);
    link.hidden = Boolean(d.needs && !features[d.needs]);
    if (!source || link.hidden) {
      link.removeAttribute("href");
      link.removeAttribute("download");
      link.setAttribute("aria-disabled", "true");
      continue;
    }
    const units = source.units === "mm" ? "_mm" : "";
    link.href = d.url(source);
    link.download = `${source.pn.replace(/[^A-Za-z0-9._-]/g, "_")}${units}${d.suffix ?? ""}.${d.ext}`;
    link.removeAttribute("aria-disabled");
  }
  ui.paperChoice.hidden = features.papers.length === 0;
  ui.print.disabled = !source;
  if (orderAddress) {
    const subject = source ? `?subject=${encodeURIComponent("Order " + source.pn)}` : "";
    orderAddress.href = `mailto:${orderAddress.dataset.address}${subject}`;
  }
}

// The drawing counts only while the field holds the part number it shows: otherwise it is
// dimmed with a line naming what it shows, and nothing of it can be downloaded.
function updateFreshness() {
  const busy = ui.view.hasAttribute("aria-busy");
  const stale = Boolean(viewer.svg && shown && ui.pn.value.trim() !== shown.pn);
  ui.view.classList.toggle("stale", stale);
  ui.views.classList.toggle("stale", stale);
  ui.staleNote.hidden = !stale;
  ui.staleNote.textContent = stale
    ? `The drawing shows ${shown.pn}, not the part number in the field; downloads are off until that part number is drawn.`
    : "";
  setDownloads(viewer.svg && shown && !stale && !busy ? shown : null);
}

async function detectFeatures() {
  // A part number the catalogue refuses at once: a known route and parameter answer with the
  // refusal (422), an unknown route 404, an unknown parameter 400.
  const known = async (path) => [200, 422].includes(await api.status(path));
  const papers = ["letter", "a4", "a3", "tabloid"];
  const [glb, datasheet, background, ...paperKnown] = await Promise.all([
    known("/api/model.glb?pn=0"),
    known("/api/datasheet.pdf?pn=0"),
    known("/api/drawing.png?pn=0&background=white"),
    ...papers.map((paper) => known(`/api/drawing.pdf?pn=0&paper=${paper}`)),
  ]);
  Object.assign(features, { glb, datasheet, background });
  showModel(false);
  features.papers = papers.filter((_, i) => paperKnown[i]);
  featuresKnown = true;
  const chosen = ui.paper.value;
  const names = { "": "Paper chosen by the server", letter: "Letter", tabloid: "Tabloid" };
  ui.paper.replaceChildren(
    ...["", ...features.papers].map((paper) => {
      const option = document.createElement("option");
      option.value = paper;
      option.textContent = names[paper] ?? paper.toUpperCase();
      return option;
    }),
  );
  if (features.papers.includes(chosen)) ui.paper.value = chosen;
  updateFreshness();
}

// Draws what the state says; keepView keeps zoom and pan (a new stroke position does).
async function draw(keepView) {
  if (!state.pn) return;
  const serial = ++drawSerial;
  pictureSize = viewer.pictureSize();
  const asked = drawingParams();
  const params = { ...asked, size: `${pictureSize.width}x${pictureSize.height}` };
  // The screen shows the drawing on black, as the desktop does; downloads are on white.
  if (!featuresKnown) await detecting;
  if (serial !== drawSerial) return;
  if (features.background) params.background = "black";
  ui.view.setAttribute("aria-busy", "true");
  updateFreshness();
  try {
    const svg = await api.getSvg(params);
    if (serial !== drawSerial) return;
    viewer.show(svg, `Drawing of ${state.pn}`, keepView);
    showDimensionTable(document.getElementById("dim-table"), viewer.svg, asked);
    document.title = `${state.pn} - Pistra`;
    shown = {
      pn: state.pn,
      kind: state.kind,
      units: viewer.view?.units ?? state.units,
      params: asked,
      size: params.size,
    };
    fillPrintTitle();
    showModel(keepView);
  } catch (error) {
    if (serial !== drawSerial) return;
    shown = null;
    showModel(false);
    failed(error, (message) => viewer.clear(`The drawing of ${state.pn} failed: ${message}`));
  } finally {
    if (serial === drawSerial) ui.view.removeAttribute("aria-busy");
  }
  updateDrawingControls();
  showLengths();
  if (state.kind === "cylinder") loadThisCylinder(state.pn);
}

// The 3-D model of what the drawing shows, beside it, when the server makes models.
function showModel(keepView) {
  const on = features.glb && Boolean(shown);
  ui.modelBox.hidden = !features.glb;
  ui.views.classList.toggle("with-model", features.glb);
  ui.modelFit.disabled = !on;
  if (!on) {
    modelView.clear();
    return;
  }
  modelView.show(api.modelUrl("glb", modelParams(shown)), `3-D model of ${shown.pn}`, keepView);
}

// The printed page's title block: what the drawing is, in the words of the spelt-out lines.
function fillPrintTitle() {
  ui.printTitle.querySelector(".print-pn").textContent = shown.pn;
  const rows = ui.printTitle.querySelector(".print-rows");
  rows.replaceChildren(...[...ui.explained.children].map((node) => node.cloneNode(true)));
  const add = (term, value) => {
    const dt = document.createElement("dt");
    dt.textContent = term;
    const dd = document.createElement("dd");
    dd.textContent = value;
    rows.append(dt, dd);
  };
  if (shown.kind === "cylinder") {
    add("Shown at", { 0: "0 stroke", mid: "mid stroke", full: "full stroke" }[strokeShown()]);
  }
  add("Units", shown.units === "mm" ? "millimetres" : "inches");
}

// --- The builder ------------------------------------------------------------------------------

// `synced`: the builder's lengths and options belong to its bore and mount (the user set them,
// or the catalogue read them from the checked part number). A typed part number moves bore and
// mount at once but its lengths only once checked, and until then nothing is built from them.
const builder = { bore: 0, mount: 0, bits: 0, synced: false };

function fillItems(select, items) {
  select.replaceChildren(
    ...items.map((item) => {
      const option = document.createElement("option");
      option.value = String(item.item);
      option.textContent = item.text;
      return option;
    }),
  );
}

function fillWords(select, items) {
  fillItems(select, items);
  for (const option of select.options) option.textContent = inWords(option.textContent);
}

function enableItems(select, disabled) {
  for (const option of select.options) option.disabled = disabled.has(Number(option.value));
}

function buildComplete() {
  return builder.bore > 0 && builder.mount > 0;
}

function optionInputs() {
  return [...ui.optionBoxes.querySelectorAll("input")];
}

// Options that the chosen cylinder or the options beside them refuse are disabled; a box
// that is checked but disabled is cleared.
function collectOptions() {
  const cylinder = catalogue.cylinder(builder.bore, builder.mount);
  let bits = 0;
  for (const box of optionInputs()) if (box.checked) bits |= Number(box.value);
  let disabled = catalogue.disabledOptionBoxes(cylinder, bits);
  bits &= ~disabled;
  disabled = catalogue.disabledOptionBoxes(cylinder, bits);
  for (const box of optionInputs()) {
    const bit = Number(box.value);
    box.disabled = Boolean(disabled & bit);
    box.checked = Boolean(bits & bit);
  }
  builder.bits = bits;
}

function updateBuildPage() {
  const complete = buildComplete();
  const mountCode = complete ? catalogue.mounts[builder.mount].code : "";
  const throughRod = complete && Catalogue.isThroughRod(mountCode);
  ui.strokeBar.disabled = !complete;
  ui.strokeLen.disabled = !complete;
  ui.options.disabled = !complete;
  if (throughRod) {
    ui.rod.checked = false;
    ui.thread.checked = false;
  }
  ui.extensions.disabled = !complete || throughRod;
  ui.midRow.hidden = !(complete && builder.mount === catalogue.multipositionMount);
  ui.next.textContent = !builder.bore ? "Choose a bore" : !builder.mount ? "Choose a mount" : "";
  ui.next.hidden = complete;
  ui.strokeMax.textContent = "";
  if (complete) {
    const cylinder = catalogue.cylinder(builder.bore, builder.mount);
    const longest = (cylinder?.maxStroke ?? 0) * 16;
    ui.strokeBar.max = String(longest);
    const name = `${catalogue.bores[builder.bore].code} ${mountCode}`;
    ui.strokeMax.textContent = `Longest stroke of ${name}: ${lengthCode(longest)} = ${bothUnits(longest)}`;
    collectOptions();
  }
  ui.midBar.max = String(Math.min(catalogue.lengths.midPositionMax, Number(ui.strokeBar.value)));
  showLengths();
}

// The choices of no cylinder: nothing of an earlier one stays behind, greyed out.
function clearBuilderChoices() {
  for (const box of optionInputs()) box.checked = false;
  builder.bits = 0;
  ui.rod.checked = false;
  ui.thread.checked = false;
  ui.strokeBar.value = String(FIRST_STROKE);
  ui.midBar.value = "0";
  ui.strokeNote.textContent = "";
}

function unitsShown() {
  return state.units ?? viewer.view?.units ?? "in";
}

function showLengths() {
  ui.strokeReadout.textContent = strokeReadout(
    Number(ui.strokeBar.value),
    ui.midRow.hidden ? null : Number(ui.midBar.value),
  );
  const units = unitsShown();
  for (const name of document.querySelectorAll(".unit-name")) name.textContent = units;
  for (const [box, bar] of [
    [ui.strokeLen, ui.strokeBar],
    [ui.midLen, ui.midBar],
  ]) {
    if (document.activeElement !== box) box.value = inUnits(Number(bar.value), units);
  }
  for (const [box, bar, out] of [
    [ui.rod, ui.rodLen, ui.rodReadout],
    [ui.thread, ui.threadLen, ui.threadReadout],
  ]) {
    bar.hidden = !box.checked;
    out.hidden = !box.checked;
    out.textContent = `${inches(Number(bar.value))} in`;
  }
  ui.built.textContent = catalogue && builder.synced ? catalogue.build(builtChoice()) : "";
}

// A length typed in the chosen units becomes the nearest length code the slider allows, and
// the note says what was made of it.
function typedLength(box, bar, what) {
  const units = unitsShown();
  if (box.value.trim() === "") return; // emptied to type afresh: the slider stays as it is
  const typed = typedSixteenths(box.value, units);
  if (typed === null) {
    ui.strokeNote.textContent = `Type the ${what} in ${units}, for example ${units === "mm" ? "150" : "6"}.`;
    box.value = inUnits(Number(bar.value), units);
    return;
  }
  const chosen = Math.min(Math.max(typed.sixteenths, Number(bar.min)), Number(bar.max));
  bar.value = String(chosen);
  const asTyped = box.value.trim() + (/[a-z"]$/i.test(box.value.trim()) ? "" : ` ${units}`);
  const code = `${lengthCode(chosen)} = ${bothUnits(chosen)}`;
  if (chosen < typed.sixteenths) {
    ui.strokeNote.textContent = `${asTyped} is more than this ${what} can be; the longest is ${code}.`;
  } else if (typed.exact) {
    ui.strokeNote.textContent = `${asTyped} is length code ${code}.`;
  } else {
    ui.strokeNote.textContent = `${asTyped} is not a length code; the nearest is ${code}.`;
  }
  box.value = inUnits(chosen, units);
  if (bar === ui.strokeBar) updateBuildPage();
  builderChanged();
}

function builtChoice() {
  return {
    bore: builder.bore,
    mount: builder.mount,
    stroke: Number(ui.strokeBar.value),
    mid: Number(ui.midBar.value),
    bits: builder.bits,
    rod: ui.rod.checked && !ui.extensions.disabled ? Number(ui.rodLen.value) : null,
    thread: ui.thread.checked && !ui.extensions.disabled ? Number(ui.threadLen.value) : null,
  };
}

// A choice in the builder fills the part-number field; the check follows as after typing, so
// a run of choices (a slider moved by its arrow keys) is checked once.
function builderChanged() {
  builder.synced = true;
  showLengths();
  const text = ui.built.textContent;
  if (!text) return;
  ui.pn.value = text;
  scheduleCheck();
}

function selectBore(item) {
  builder.bore = item;
  ui.bore.value = String(item);
  enableItems(ui.mount, catalogue.mountsDisabledBy(item));
}

function selectMount(item) {
  builder.mount = item;
  ui.mount.value = String(item);
  enableItems(ui.bore, catalogue.boresDisabledBy(item));
}

// The builder follows a typed part number: bore, mount (when the bore offers it) and, once the
// catalogue has read the number, its options, stroke, mid position and extensions.
function loadPartNumber(text, answer) {
  if (!catalogue) return;
  builder.synced = false;
  const bore = catalogue.findBore(text.slice(0, 4));
  selectBore(bore);
  const mount = catalogue.findMount(text.slice(4, 7));
  if (!ui.mount.options[mount]?.disabled) selectMount(mount);
  if (answer?.kind === "cylinder" && buildComplete()) {
    const bits = answer.options.reduce((sum, o) => sum | o.bit, 0);
    for (const box of optionInputs()) box.checked = Boolean(bits & Number(box.value));
    updateBuildPage();
    ui.midBar.max = String(catalogue.lengths.midPositionMax);
    const sixteenths = (length) => Math.round(length.in * 16);
    ui.strokeBar.value = String(sixteenths(answer.stroke));
    if (answer.midPosition) ui.midBar.value = String(sixteenths(answer.midPosition));
    ui.rod.checked = Boolean(answer.rodExtension);
    if (answer.rodExtension) ui.rodLen.value = String(sixteenths(answer.rodExtension));
    ui.thread.checked = Boolean(answer.threadExtension);
    if (answer.threadExtension) ui.threadLen.value = String(sixteenths(answer.threadExtension));
    builder.synced = true;
  } else if (answer) {
    clearBuilderChoices();
  }
  updateBuildPage();
}

function setUpBuilder() {
  fillWords(ui.bore, catalogue.bores);
  fillWords(ui.mount, catalogue.mounts);
  ui.optionBoxes.replaceChildren(
    ...catalogue.options.map((option) => {
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.value = String(option.bit);
      box.dataset.code = option.code;
      label.append(box, ` ${option.code} - ${option.label}`);
      return label;
    }),
  );
  ui.midBar.max = String(catalogue.lengths.midPositionMax);
  ui.rodLen.max = String(catalogue.lengths.rodExtensionMax);
  ui.threadLen.max = String(catalogue.lengths.threadExtensionMax);
  ui.bore.disabled = false;
  ui.mount.disabled = false;
  selectBore(0);
  selectMount(0);

  ui.bore.addEventListener("change", () => {
    selectBore(Number(ui.bore.value));
    updateBuildPage();
    builderChanged();
  });
  ui.mount.addEventListener("change", () => {
    selectMount(Number(ui.mount.value));
    updateBuildPage();
    builderChanged();
  });
  ui.optionBoxes.addEventListener("change", () => {
    collectOptions();
    builderChanged();
  });
  for (const input of [ui.strokeBar, ui.midBar, ui.rodLen, ui.threadLen]) {
    input.addEventListener("input", () => {
      ui.strokeNote.textContent = "";
      if (input === ui.strokeBar) updateBuildPage();
      else showLengths();
    });
    input.addEventListener("change", builderChanged);
  }
  ui.strokeLen.addEventListener("change", () => typedLength(ui.strokeLen, ui.strokeBar, "stroke"));
  ui.midLen.addEventListener("change", () => typedLength(ui.midLen, ui.midBar, "mid position"));
  for (const box of [ui.rod, ui.thread]) box.addEventListener("change", builderChanged);
  updateBuildPage();
}

async function loadCatalogue() {
  try {
    catalogue = new Catalogue(await api.options());
  } catch (error) {
    failed(error, (message) => setStatus(`The builder is not available: ${message}`, "error"));
    return;
  }
  setUpBuilder();
  // A part number checked before the builder's tables arrived sets the builder now.
  const typed = ui.pn.value.trim();
  if (typed) loadPartNumber(typed, lastAnswer?.partNumber === typed ? lastAnswer : null);
}

// --- Accessories and ordering information ---------------------------------------------------

// `cylinder`: the list is that cylinder's; the desktop dialog's own entry that reloads it is
// a command there, not an accessory, and stays off the page.
function fillAccessories(panel, entries, cylinder = null) {
  if (cylinder) entries = entries.filter((entry) => entry.partNumber !== cylinder);
  const list = panel.querySelector("ul");
  list.replaceChildren(
    ...entries.map((entry) => {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.className = "acc-entry";
      button.dataset.pn = entry.partNumber;
      const code = document.createElement("span");
      code.className = "acc-pn";
      code.textContent = entry.partNumber;
      button.append(code, " ", entry.description);
      item.append(button);
      return item;
    }),
  );
  const empty = panel.querySelector(".acc-empty");
  if (empty) empty.hidden = entries.length > 0;
}

async function loadThisCylinder(pn) {
  if (pn === thisCylinderFor) return;
  thisCylinderFor = pn;
  try {
    const answer = await api.accessories(pn);
    if (thisCylinderFor === pn && answer.accessories) {
      fillAccessories(ui.accThis, answer.accessories, pn);
    }
  } catch (error) {
    thisCylinderFor = "";
    failed(error, () => {});
  }
}

async function loadLists() {
  try {
    const all = await api.accessories(null);
    fillAccessories(ui.accAll, all.accessories);
    for (const entry of all.accessories) descriptions.set(entry.partNumber, entry.description);
    if (lastAnswer?.kind === "accessory" && lastAnswer.partNumber === ui.pn.value.trim()) {
      explain(lastAnswer);
      if (shown) fillPrintTitle();
    }
  } catch (error) {
    failed(error, () => {});
  }
  try {
    const order = await api.order();
    orderAddress = null;
    ui.order.replaceChildren(
      ...order.lines.map((line) => {
        const p = document.createElement("p");
        // The e-mail address opens a message that already names the part number shown.
        const address = /[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/.exec(line);
        if (address && !orderAddress) {
          const link = document.createElement("a");
          link.textContent = address[0];
          link.dataset.address = address[0];
          orderAddress = link;
          p.append(line.slice(0, address.index), link, line.slice(address.index + address[0].length));
        } else {
          p.textContent = line;
        }
        return p;
      }),
    );
    updateFreshness();
  } catch (error) {
    failed(error, () => {});
  }
}

function showTab(tab) {
  for (const [button, panel] of [
    [ui.tabThis, ui.accThis],
    [ui.tabAll, ui.accAll],
  ]) {
    const selected = button === tab;
    button.setAttribute("aria-selected", String(selected));
    button.tabIndex = selected ? 0 : -1;
    panel.hidden = !selected;
  }
}

// --- Wiring -----------------------------------------------------------------------------------

function applyAddress() {
  const wanted = stateFromAddress();
  const sameUnits = wanted.units === state.units;
  state.stroke = wanted.stroke;
  state.units = wanted.units;
  state.dims = wanted.dims;
  ui.pn.value = wanted.pn;
  if (!wanted.pn) {
    state.pn = "";
    state.kind = null;
    viewer.clear("Enter or build a part number to see its drawing.");
    setStatus("Enter Part Number", "idle");
    ui.explained.hidden = true;
    updateDrawingControls();
    return;
  }
  if (wanted.pn === state.pn && state.kind) {
    draw(sameUnits); // another stroke or dimensions keep the view, other units refit
    return;
  }
  state.pn = "";
  check(false, wanted.stroke);
}

function start() {
  ui.pn.addEventListener("input", () => {
    // Part numbers are upper case, as the catalogue spells them.
    const { selectionStart, selectionEnd } = ui.pn;
    const upper = ui.pn.value.toUpperCase();
    if (upper !== ui.pn.value) {
      ui.pn.value = upper;
      ui.pn.setSelectionRange(selectionStart, selectionEnd);
    }
    setStatus("Enter Part Number", "idle");
    showDetail(null);
    ui.strokeNote.textContent = "";
    updateFreshness();
    showLengths();
    scheduleCheck();
  });
  // Typed and left (a phone's keyboard closed): the drawing it checked comes into view.
  ui.pn.addEventListener("change", () => {
    if (viewer.svg && shown && ui.pn.value.trim() === shown.pn) revealDrawing();
  });
  ui.form.addEventListener("submit", (event) => {
    event.preventDefault();
    check(true, null, true);
  });
  for (const radio of document.querySelectorAll('input[name="stroke"]')) {
    radio.addEventListener("change", () => {
      state.stroke = radio.value;
      remember(true);
      draw(true);
    });
  }
  for (const radio of document.querySelectorAll('input[name="units"]')) {
    radio.addEventListener("change", () => {
      state.units = radio.value;
      remember(true);
      draw(false);
    });
  }
  ui.dims.addEventListener("change", () => {
    state.dims = ui.dims.checked ? "on" : "off";
    remember(true);
    draw(true);
  });
  ui.whole.addEventListener("click", () => viewer.whole());
  ui.zoomIn.addEventListener("click", () => viewer.zoomCentre(1.25));
  ui.zoomOut.addEventListener("click", () => viewer.zoomCentre(1 / 1.25));
  for (const tab of [ui.tabThis, ui.tabAll]) {
    tab.addEventListener("click", () => showTab(tab));
    tab.addEventListener("keydown", (event) => {
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      const other = tab === ui.tabThis ? ui.tabAll : ui.tabThis;
      showTab(other);
      other.focus();
    });
  }
  document.querySelector(".accessories").addEventListener("click", (event) => {
    const entry = event.target.closest(".acc-entry");
    if (!entry) return;
    ui.pn.value = entry.dataset.pn;
    check(true);
    document.getElementById("drawing-panel").scrollIntoView({ block: "start" });
  });
  for (const d of DOWNLOADS) {
    const link = $(d.id);
    link.addEventListener("click", (event) => {
      if (!link.href) event.preventDefault();
    });
  }
  ui.paper.addEventListener("change", updateFreshness);
  ui.print.addEventListener("click", () => window.print());
  ui.modelFit.addEventListener("click", () => modelView.fit());
  // The whole drawing on paper, whatever part of it the screen shows.
  let screenBox = null;
  window.addEventListener("beforeprint", () => {
    screenBox = viewer.box;
    viewer.whole();
  });
  window.addEventListener("afterprint", () => {
    if (screenBox && viewer.svg) viewer.setBox(screenBox);
    screenBox = null;
  });
  window.addEventListener("popstate", applyAddress);
  updateDrawingControls();
  loadCatalogue();
  loadLists();
  detecting = detectFeatures();
  applyAddress();
}

start();
// The "Find a cylinder" panel: a candidate chosen there is drawn as if typed.
mountSizing($("sizing"), { api, units: unitsShown, part: () => shown?.pn ?? "", onChoose: (pn) => { ui.pn.value = pn; check(true, null, true); } });
