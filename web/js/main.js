// The configurator page: a part number typed or built, checked by the server, drawn, with
// its downloads, accessories and the ordering information. The address bar carries what is
// shown (pn, stroke, units, dims) so a drawing can be bookmarked, shared and reached with
// back and forward.

import { api, Unreachable } from "./api.js";
import { Catalogue, inches, strokeReadout } from "./partnumber.js";
import { Viewer } from "./viewer.js";

const CHECK_DELAY_MS = 300;
const RETRY_MS = 5000;
const $ = (id) => document.getElementById(id);

const ui = {
  form: $("pn-form"),
  pn: $("pn"),
  status: $("pn-status"),
  detail: $("pn-detail"),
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
  downloads: { dxf: $("dl-dxf"), pdf: $("dl-pdf"), png: $("dl-png"), svg: $("dl-svg") },
};

const viewer = new Viewer(ui.view, ui.coords);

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
  if (state.pn) draw(false);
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

// `detail`: for a refused part number, which of its characters are wrong.
function setStatus(text, kind, detail = "") {
  ui.status.textContent = text;
  ui.status.dataset.kind = kind;
  ui.detail.textContent = detail;
  ui.detail.hidden = !detail;
}

function explain(answer) {
  const rows = [];
  if (answer.kind === "cylinder") {
    rows.push(["Bore", answer.bore.label], ["Mount", answer.mount.label]);
    const length = (l) => `${l.in} in (${Number(l.mm.toFixed(2))} mm)`;
    rows.push(["Stroke", length(answer.stroke)]);
    if (answer.midPosition) rows.push(["Mid position", length(answer.midPosition)]);
    if (answer.options.length) rows.push(["Options", answer.options.map((o) => o.label).join(", ")]);
    if (answer.rodExtension) rows.push(["Rod extension", length(answer.rodExtension)]);
    if (answer.threadExtension) rows.push(["Thread extension", length(answer.threadExtension)]);
  } else {
    rows.push(["Accessory", answer.partNumber]);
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
async function check(push, stroke = null) {
  clearTimeout(checkTimer);
  const text = ui.pn.value.trim();
  const serial = ++checkSerial;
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
    if (serial === checkSerial) failed(error, (message) => setStatus(message, "error"));
    return;
  }
  if (serial !== checkSerial) return; // a later keystroke has its own check
  if (answer.error) {
    setStatus(answer.error.text, "error", answer.error.detail ?? "");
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
  for (const [format, link] of Object.entries(ui.downloads)) {
    if (!ready) {
      link.removeAttribute("href");
      link.removeAttribute("download");
      link.setAttribute("aria-disabled", "true");
      continue;
    }
    const params = drawingParams();
    if (format !== "dxf") params.size = `${pictureSize.width}x${pictureSize.height}`;
    link.href = api.drawingUrl(format, params);
    link.download = `${state.pn.replace(/[^A-Za-z0-9._-]/g, "_")}.${format}`;
    link.removeAttribute("aria-disabled");
  }
}

// Draws what the state says; keepView keeps zoom and pan (a new stroke position does).
async function draw(keepView) {
  if (!state.pn) return;
  const serial = ++drawSerial;
  pictureSize = viewer.pictureSize();
  const params = { ...drawingParams(), size: `${pictureSize.width}x${pictureSize.height}` };
  ui.view.setAttribute("aria-busy", "true");
  try {
    const svg = await api.getSvg(params);
    if (serial !== drawSerial) return;
    viewer.show(svg, `Drawing of ${state.pn}`, keepView);
    document.title = `${state.pn} - Pistra`;
  } catch (error) {
    if (serial !== drawSerial) return;
    failed(error, (message) => viewer.clear(`The drawing of ${state.pn} failed: ${message}`));
  } finally {
    if (serial === drawSerial) ui.view.removeAttribute("aria-busy");
  }
  updateDrawingControls();
  if (state.kind === "cylinder") loadThisCylinder(state.pn);
}

// --- The builder ------------------------------------------------------------------------------

const builder = { bore: 0, mount: 0, bits: 0 };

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
  ui.options.disabled = !complete;
  if (throughRod) {
    ui.rod.checked = false;
    ui.thread.checked = false;
  }
  ui.extensions.disabled = !complete || throughRod;
  ui.midRow.hidden = !(complete && builder.mount === catalogue.multipositionMount);
  if (complete) {
    const cylinder = catalogue.cylinder(builder.bore, builder.mount);
    ui.strokeBar.max = String((cylinder?.maxStroke ?? 0) * 16);
    collectOptions();
  }
  showLengths();
}

function showLengths() {
  ui.strokeReadout.textContent = strokeReadout(
    Number(ui.strokeBar.value),
    ui.midRow.hidden ? null : Number(ui.midBar.value),
  );
  for (const [box, bar, out] of [
    [ui.rod, ui.rodLen, ui.rodReadout],
    [ui.thread, ui.threadLen, ui.threadReadout],
  ]) {
    bar.hidden = !box.checked;
    out.hidden = !box.checked;
    out.textContent = `${inches(Number(bar.value))} in`;
  }
  ui.built.textContent = catalogue ? catalogue.build(builtChoice()) : "";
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
  const bore = catalogue.findBore(text.slice(0, 4));
  selectBore(bore);
  const mount = catalogue.findMount(text.slice(4, 7));
  if (!ui.mount.options[mount]?.disabled) selectMount(mount);
  if (answer?.kind === "cylinder" && buildComplete()) {
    const bits = answer.options.reduce((sum, o) => sum | o.bit, 0);
    for (const box of optionInputs()) box.checked = Boolean(bits & Number(box.value));
    updateBuildPage();
    const sixteenths = (length) => Math.round(length.in * 16);
    ui.strokeBar.value = String(sixteenths(answer.stroke));
    if (answer.midPosition) ui.midBar.value = String(sixteenths(answer.midPosition));
    ui.rod.checked = Boolean(answer.rodExtension);
    if (answer.rodExtension) ui.rodLen.value = String(sixteenths(answer.rodExtension));
    ui.thread.checked = Boolean(answer.threadExtension);
    if (answer.threadExtension) ui.threadLen.value = String(sixteenths(answer.threadExtension));
  }
  updateBuildPage();
}

function setUpBuilder() {
  fillItems(ui.bore, catalogue.bores);
  fillItems(ui.mount, catalogue.mounts);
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
    input.addEventListener("input", showLengths);
    input.addEventListener("change", builderChanged);
  }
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

function fillAccessories(panel, entries) {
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
    if (thisCylinderFor === pn && answer.accessories) fillAccessories(ui.accThis, answer.accessories);
  } catch (error) {
    thisCylinderFor = "";
    failed(error, () => {});
  }
}

async function loadLists() {
  try {
    const all = await api.accessories(null);
    fillAccessories(ui.accAll, all.accessories);
  } catch (error) {
    failed(error, () => {});
  }
  try {
    const order = await api.order();
    ui.order.replaceChildren(
      ...order.lines.map((line) => {
        const p = document.createElement("p");
        p.textContent = line;
        return p;
      }),
    );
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
    scheduleCheck();
  });
  ui.form.addEventListener("submit", (event) => {
    event.preventDefault();
    check(true);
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
  for (const link of Object.values(ui.downloads)) {
    link.addEventListener("click", (event) => {
      if (!link.href) event.preventDefault();
    });
  }
  window.addEventListener("popstate", applyAddress);
  updateDrawingControls();
  loadCatalogue();
  loadLists();
  applyAddress();
}

start();
