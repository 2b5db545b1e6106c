// The drawing panel: the server's drawing of what the state says and, beside it when the
// server makes models, the 3-D view of the same part; the stroke, units and dimension
// choices above them. A drawing counts only while the part-number field
// holds what it shows: otherwise it is dimmed and nothing of it can be downloaded.

import { api } from "./api.js";
import { failed } from "./connection.js";
import { features, known } from "./features.js";
import { showPart } from "./masthead.js";
import { language, t } from "./i18n.js";
import { showDimensionTable } from "./dimtable.js";
import { ModelView } from "./model.js";
import { drawingParams, state, strokeShown } from "./state.js";
import { Viewer } from "./viewer.js";

const NARROW = "(max-width: 60rem)";
const $ = (id) => document.getElementById(id);

function modelParams(params) {
  return { pn: params.pn, stroke: params.stroke, units: params.units };
}

export class DrawingPanel {
  // `fieldValue()`: the part number in the field. `downloads`: the downloads row.
  // `onChoice(name, value)`: a stroke, units or dimension choice was made.
  // `onDrawn()`: a drawing (or its failure) is on screen.
  constructor({ fieldValue, downloads, onChoice, onDrawn }) {
    this.fieldValue = fieldValue;
    this.downloads = downloads;
    this.onDrawn = onDrawn;
    this.ui = {
      panel: $("drawing-panel"),
      view: $("view"),
      views: $("views"),
      staleNote: $("stale-note"),
      strokeChoice: $("stroke-choice"),
      strokeMid: $("stroke-mid"),
      dims: $("dims"),
      whole: $("whole"),
      zoomIn: $("zoom-in"),
      zoomOut: $("zoom-out"),
      modelBox: $("model-box"),
      modelFit: $("model-fit"),
      modelHelp: $("model-help"),
    };
    this.viewer = new Viewer(this.ui.view, $("coords"));
    this.model = new ModelView($("model"), $("model-status"));
    this.shown = null; // what the drawing on screen is: {pn, kind, units, params, size}
    this.serial = 0;

    for (const radio of document.querySelectorAll('input[name="stroke"]')) {
      radio.addEventListener("change", () => onChoice("stroke", radio.value));
    }
    for (const radio of document.querySelectorAll('input[name="units"]')) {
      radio.addEventListener("change", () => onChoice("units", radio.value));
    }
    this.ui.dims.addEventListener("change", () =>
      onChoice("dims", this.ui.dims.checked ? "on" : "off"),
    );
    this.ui.whole.addEventListener("click", () => this.viewer.whole());
    this.ui.zoomIn.addEventListener("click", () => this.viewer.zoomCentre(1.25));
    this.ui.zoomOut.addEventListener("click", () => this.viewer.zoomCentre(1 / 1.25));
    this.ui.modelFit.addEventListener("click", () => this.model.fit());
    for (const button of document.querySelectorAll(".model-tools [data-view]")) {
      button.addEventListener("click", () => this.model.look(button.dataset.view));
    }
    // The focused 3-D view fits the part by the key 0, as the drawing shows all of itself.
    $("model").addEventListener("keydown", (event) => {
      if (event.key !== "0" || event.ctrlKey || event.metaKey || event.altKey) return;
      event.preventDefault();
      this.model.fit();
    });
    // Printed from the browser: the whole drawing on its sheet, whatever part the screen shows.
    let screenBox = null;
    window.addEventListener("beforeprint", () => {
      screenBox = this.viewer.box;
      this.viewer.whole();
    });
    window.addEventListener("afterprint", () => {
      if (screenBox && this.viewer.svg) this.viewer.setBox(screenBox);
      screenBox = null;
    });
  }

  // The units lengths are shown in: as chosen, else as the drawing came, else inches.
  unitsShown() {
    return state.units ?? this.viewer.view?.units ?? "in";
  }

  clear(message) {
    this.viewer.clear(message);
  }

  // Draws what the state says; keepView keeps zoom and pan (a new stroke position does).
  async draw(keepView) {
    if (!state.pn) return;
    const serial = ++this.serial;
    const size = this.viewer.pictureSize();
    if (!features.known) await known();
    if (serial !== this.serial) return;
    const asked = drawingParams();
    // The title block's fixed words in the page's language, where the server has them.
    if (language() !== "en" && features.languages.includes(language())) asked.lang = language();
    const params = { ...asked, size: `${size.width}x${size.height}` };
    // The screen shows the drawing on black, as the desktop does; downloads are on white.
    if (features.background) params.background = "black";
    this.ui.view.setAttribute("aria-busy", "true");
    this.updateFreshness();
    try {
      const svg = await api.getSvg(params);
      if (serial !== this.serial) return;
      this.viewer.show(svg, t("drawing.of", { pn: state.pn }), keepView);
      // The lettered values are numbers and letters: the same in every language.
      showDimensionTable($("dim-table"), this.viewer.svg, { ...asked, lang: null });
      this.shown = {
        pn: state.pn,
        kind: state.kind,
        units: this.viewer.view?.units ?? state.units,
        params: asked,
        size: params.size,
      };
      this.showModel(keepView);
      showPart(state.pn);
    } catch (error) {
      if (serial !== this.serial) return;
      this.shown = null;
      this.showModel(false);
      failed(error, (message) =>
        this.viewer.clear(t("drawing.failed", { pn: state.pn, message })),
      );
    } finally {
      if (serial === this.serial) this.ui.view.removeAttribute("aria-busy");
    }
    this.updateControls();
    this.onDrawn();
  }

  // The 3-D model of what the drawing shows, beside it, when the server makes models.
  showModel(keepView) {
    const ui = this.ui;
    const on = features.glb && Boolean(this.shown);
    ui.modelBox.hidden = !features.glb;
    ui.modelHelp.hidden = !features.glb;
    ui.views.classList.toggle("with-model", features.glb);
    for (const button of document.querySelectorAll(".model-tools button")) button.disabled = !on;
    if (!on) {
      this.model.clear();
      return;
    }
    this.model.show(
      api.modelUrl("glb", modelParams(this.shown.params)),
      t("model.of", { pn: this.shown.pn }),
      keepView,
    );
  }

  // Stroke choices as the desktop enables them: cylinders other than volume chambers; mid
  // only for the multiposition mount.
  updateControls() {
    const ui = this.ui;
    const cylinder = state.kind === "cylinder" && state.pn.charAt(4) !== "V";
    ui.strokeChoice.disabled = !cylinder;
    ui.strokeMid.disabled = !cylinder || state.pn.charAt(6) !== "-";
    for (const radio of document.querySelectorAll('input[name="stroke"]')) {
      radio.checked = state.pn !== "" && radio.value === strokeShown();
    }
    const units = state.units ?? this.viewer.view?.units ?? null;
    for (const radio of document.querySelectorAll('input[name="units"]')) {
      radio.checked = radio.value === units;
    }
    const view = this.viewer.view;
    ui.dims.checked = state.dims ? state.dims === "on" : view ? view.dims : true;
    const ready = Boolean(this.viewer.svg);
    ui.whole.disabled = !ready;
    ui.zoomIn.disabled = !ready;
    ui.zoomOut.disabled = !ready;
    this.updateFreshness();
  }

  // Dimmed, with a line naming what it shows, while the field holds another part number.
  updateFreshness() {
    const ui = this.ui;
    const shown = this.shown;
    const busy = ui.view.hasAttribute("aria-busy");
    const stale = Boolean(this.viewer.svg && shown && this.fieldValue() !== shown.pn);
    ui.view.classList.toggle("stale", stale);
    ui.views.classList.toggle("stale", stale);
    ui.staleNote.hidden = !stale;
    ui.staleNote.textContent = stale
      ? t("drawing.stale", { pn: shown.pn })
      : "";
    this.downloads.show(this.viewer.svg && shown && !stale && !busy ? shown : null);
  }

  // True while the drawing on screen is of the part number in the field.
  showsField() {
    return Boolean(this.viewer.svg && this.shown && this.fieldValue() === this.shown.pn);
  }

  // A narrow screen shows the drawing far below the field: bring it into view.
  reveal() {
    if (!window.matchMedia(NARROW).matches) return;
    const rect = this.ui.panel.getBoundingClientRect();
    if (rect.top >= 0 && rect.top < window.innerHeight / 3) return;
    const still = window.matchMedia("(prefers-reduced-motion: reduce)").matches;
    this.ui.panel.scrollIntoView({ behavior: still ? "auto" : "smooth", block: "start" });
  }
}
