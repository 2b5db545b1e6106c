// The configurator page, wired together: the part-number field and the builder say what to
// draw, the page checks it with the server, and the drawing panel, the downloads, the
// accessories and the ordering text follow. The address bar (state.js) is the one record of
// what is shown; api.js is the one door to the server. Each panel is a module of its own:
//   partfield.js  the part number, its status and its words   builder.js   Build Cylinder
//   drawing.js    the drawing and the 3-D view                downloads.js the downloads row
//   accessories.js the accessories lists                      order.js     ordering text
//   features.js   what the server can make                    connection.js a lost server
//   masthead.js   the title, header and footer                share.js     share, QR code, recent parts
//   i18n.js       the page's words in the buyer's language (web/messages/LANG.json)
//   sizing.js     Find a cylinder (for a load)                dimtable.js  the lettered values

import { api, Unreachable } from "./api.js";
import { Accessories } from "./accessories.js";
import { Builder } from "./builder.js";
import { failed, onReconnect } from "./connection.js";
import { DrawingPanel } from "./drawing.js";
import { Downloads } from "./downloads.js";
import { detect, features } from "./features.js";
import { LANGUAGES, LANGUAGE_NAMES, chooseLanguage, language, t, useLanguage } from "./i18n.js";
import { relabel, showMaker, showPart, showProgram } from "./masthead.js";
import { OrderText } from "./order.js";
import { PartField } from "./partfield.js";
import { Catalogue } from "./partnumber.js";
import { Share } from "./share.js";
import { mountSizing } from "./sizing.js";
import { fromAddress, remember, state } from "./state.js";

const CHECK_DELAY_MS = 300;

const field = new PartField();
const share = new Share();
const order = new OrderText();
const downloads = new Downloads({ onSource: (source) => order.setPart(source?.pn ?? "") });
const accessories = new Accessories({
  onChoose: (pn) => {
    field.set(pn);
    check(true);
    document.getElementById("drawing-panel").scrollIntoView({ block: "start" });
  },
  onDescriptions: () => {
    if (lastAnswer?.kind === "accessory" && lastAnswer.partNumber === field.value()) {
      field.explain(lastAnswer, (pn) => accessories.describe(pn));
    }
  },
});
const drawing = new DrawingPanel({
  fieldValue: () => field.value(),
  downloads,
  onChoice: (name, value) => {
    state[name] = value;
    // A note about a length typed in the other units no longer applies.
    if (name === "units") builder.clearNote();
    remember(true);
    // Another stroke or dimensions keep the view; other units refit it.
    drawing.draw(name !== "units");
    share.update();
  },
  onDrawn: () => {
    builder.showLengths();
    share.remember();
    share.update();
    if (state.kind === "cylinder") accessories.forCylinder(state.pn);
  },
});
const builder = new Builder({
  units: () => drawing.unitsShown(),
  onBuilt: (text) => {
    field.set(text);
    scheduleCheck();
  },
});

let catalogue = null;
let checkTimer = 0;
let checkSerial = 0;
let lastAnswer = null; // the catalogue's reading of the last accepted part number
let pendingCheck = null; // a check the server could not answer, sent again when it is back

// --- Checking ---------------------------------------------------------------------------------

// Checks the part number in the field and draws it when the catalogue accepts it.
// `push`: a new entry in the history (the user asked for it) rather than replacing the last.
// `stroke`: the stroke position the address names for this part number, if any.
// `reveal`: bring the drawing into view once it is drawn (a narrow screen shows it far below).
async function check(push, stroke = null, reveal = false) {
  clearTimeout(checkTimer);
  pendingCheck = null;
  const text = field.value();
  const serial = ++checkSerial;
  field.showDetail(null);
  drawing.updateFreshness();
  if (text === "") {
    field.setStatus(t("pn.idle"), "idle");
    return;
  }
  builder.load(text, null);
  // The server takes printable ASCII without blanks; anything else is not worth asking.
  if (!/^[\x21-\x7e]{1,64}$/.test(text)) {
    field.setStatus(t("pn.notAscii"), "error");
    field.hideExplained();
    return;
  }
  field.setStatus(t("pn.checking", { pn: text }), "busy");
  let answer;
  try {
    answer = await api.check(text);
  } catch (error) {
    if (serial !== checkSerial) return;
    if (error instanceof Unreachable) {
      pendingCheck = { push, stroke, reveal };
      field.setStatus(t("pn.waiting", { pn: text }), "busy");
    }
    failed(error, (message) => field.setStatus(message, "error"));
    return;
  }
  // A later keystroke or builder choice has its own check, sent or still to be sent: the
  // answer for an older text must not set the builder back to it.
  if (serial !== checkSerial || field.value() !== text) return;
  if (answer.error) {
    field.setStatus(answer.error.text, "error");
    field.showDetail(answer.error.detail ?? answer.detail ?? null);
    field.hideExplained();
    return;
  }
  lastAnswer = answer;
  builder.load(answer.partNumber, answer);
  field.explain(answer, (pn) => accessories.describe(pn));
  const isNew = answer.partNumber !== state.pn;
  if (isNew) {
    state.pn = answer.partNumber;
    // A new part number starts where the desktop program starts it, unless the address says.
    state.stroke = stroke;
  }
  state.kind = answer.kind;
  field.setStatus(
    t(answer.kind === "accessory" ? "pn.accessory" : "pn.cylinder", { pn: answer.partNumber }),
    "ok",
  );
  if (isNew || !drawing.viewer.svg) {
    remember(push);
    await drawing.draw(false);
  }
  drawing.updateFreshness();
  if (reveal && serial === checkSerial && drawing.viewer.svg) drawing.reveal();
}

function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(() => check(true), CHECK_DELAY_MS);
}

// --- Loading ------------------------------------------------------------------------------------

async function loadCatalogue() {
  try {
    catalogue = new Catalogue(await api.options());
  } catch (error) {
    failed(error, (message) => field.setStatus(t("build.unavailable", { message }), "error"));
    return;
  }
  builder.setCatalogue(catalogue);
  // A part number checked before the builder's tables arrived sets the builder now.
  const typed = field.value();
  if (typed) builder.load(typed, lastAnswer?.partNumber === typed ? lastAnswer : null);
}

async function loadLists() {
  await accessories.loadAll();
  const lines = await order.load();
  if (lines) showMaker(lines);
  drawing.updateFreshness();
}

async function learnFeatures() {
  await detect();
  showProgram(features);
  downloads.fillPapers();
  drawing.showModel(false);
  drawing.updateFreshness();
}

// --- The address bar ------------------------------------------------------------------------

async function applyAddress() {
  const wanted = fromAddress();
  if (wanted.lang !== state.lang) {
    state.lang = wanted.lang;
    await switchLanguage();
  }
  const sameUnits = wanted.units === state.units;
  state.stroke = wanted.stroke;
  state.units = wanted.units;
  state.dims = wanted.dims;
  field.set(wanted.pn);
  if (!wanted.pn) {
    state.pn = "";
    state.kind = null;
    showPart("");
    drawing.clear(t("drawing.empty"));
    field.setStatus(t("pn.idle"), "idle");
    field.hideExplained();
    drawing.updateControls();
    share.update();
    return;
  }
  if (wanted.pn === state.pn && state.kind) {
    drawing.draw(sameUnits); // another stroke or dimensions keep the view, other units refit
    return;
  }
  state.pn = "";
  check(false, wanted.stroke);
}

// The page in the language the state names (or the browser's), every panel's words anew.
async function switchLanguage() {
  const lang = chooseLanguage(state.lang);
  try {
    await useLanguage(lang);
  } catch (error) {
    failed(error);
    return;
  }
  languages.value = lang;
  relabel();
  sizing.relabel();
  share.update();
  downloads.fillPapers();
  if (catalogue) {
    builder.clearNote();
    builder.update();
  }
  drawing.updateControls();
  if (field.value()) {
    if (drawing.shown) drawing.draw(true); // the title block's words, when the server has them
    check(false);
  } else {
    field.setStatus(t("pn.idle"), "idle");
    if (!state.pn) drawing.clear(t("drawing.empty"));
  }
}

function setUpLanguages() {
  languages.replaceChildren(
    ...LANGUAGES.map((lang) => {
      const option = document.createElement("option");
      option.value = lang;
      option.lang = lang;
      option.textContent = LANGUAGE_NAMES[lang];
      return option;
    }),
  );
  languages.value = language();
  languages.addEventListener("change", () => {
    state.lang = languages.value;
    remember(true);
    switchLanguage();
  });
}

async function start() {
  setUpLanguages();
  state.lang = fromAddress().lang;
  await switchLanguage();
  field.listen({
    onInput: () => {
      builder.clearNote();
      drawing.updateFreshness();
      builder.showLengths();
      scheduleCheck();
    },
    // Typed and left (a phone's keyboard closed): the drawing it checked comes into view.
    onLeft: () => {
      if (drawing.showsField()) drawing.reveal();
    },
    onSubmit: () => check(true, null, true),
  });
  downloads.onPaper(() => drawing.updateFreshness());
  onReconnect(() => {
    if (!catalogue) loadCatalogue();
    loadLists();
    learnFeatures();
    if (pendingCheck) {
      const { push, stroke, reveal } = pendingCheck;
      pendingCheck = null;
      check(push, stroke, reveal);
    } else if (state.pn) {
      drawing.draw(false);
    }
  });
  window.addEventListener("popstate", applyAddress);
  drawing.updateControls();
  loadCatalogue();
  loadLists();
  learnFeatures();
  applyAddress();
}

const languages = document.getElementById("lang");

// The "Find a cylinder" panel: a candidate chosen there is drawn as if typed.
const sizing = mountSizing(document.getElementById("sizing"), {
  api,
  units: () => drawing.unitsShown(),
  part: () => drawing.shown?.pn ?? "",
  onChoose: (pn) => {
    field.set(pn);
    check(true, null, true);
  },
});

start();
