// The downloads row: every file is exactly what the drawing shows (its part number, stroke
// position, units and dimension choice), named by the one rule the server and the batch
// follow too:  NAME[_mm][_mid|_full][_nodims][_PAPER][_datasheet].EXT  where the CAD DXF's
// EXT is "cad.dxf". A picture is the size of the one on screen, on white paper.

import { api } from "./api.js";
import { t } from "./i18n.js";
import { features } from "./features.js";

const $ = (id) => document.getElementById(id);

// The part number as a file name: anything but letters, digits, '-', '_', '.' and '+'
// becomes '_' (the catalogue's part numbers need none of it).
function safe(pn) {
  return pn.replace(/[^A-Za-z0-9._+-]/g, "_");
}

// The file name of a download. `source.params` are the drawing's parameters as asked,
// `source.units` the units of the drawing made, `paper` a paper asked for by name; an
// accessory has no stroke to name.
export function fileName(source, ext, { paper = "", datasheet = false } = {}) {
  const { stroke, dims } = source.params;
  let name = safe(source.pn);
  if (source.units === "mm") name += "_mm";
  if (source.kind !== "accessory" && (stroke === "mid" || stroke === "full")) name += "_" + stroke;
  if (dims === "off") name += "_nodims";
  if (paper) name += "_" + paper;
  if (datasheet) name += "_datasheet";
  return `${name}.${ext}`;
}

function modelParams(s) {
  return { pn: s.params.pn, stroke: s.params.stroke, units: s.params.units };
}

export class Downloads {
  // `onSource(source)`: the downloads now name `source` (null: none).
  constructor({ onSource = () => {} } = {}) {
    this.onSource = onSource;
    this.paper = $("paper");
    this.paperChoice = $("paper-choice");
    this.print = $("print");
    const paper = () => (features.papers.length ? this.paper.value : "");
    const picture = (s) => {
      const params = { ...s.params, size: s.size };
      if (features.background) params.background = "white";
      return params;
    };
    this.list = [
      { id: "dl-step", ext: "step", url: (s) => api.modelUrl("step", modelParams(s)) },
      { id: "dl-stl", ext: "stl", url: (s) => api.modelUrl("stl", modelParams(s)) },
      { id: "dl-glb", ext: "glb", needs: "glb", url: (s) => api.modelUrl("glb", modelParams(s)) },
      {
        id: "dl-dxf",
        ext: "cad.dxf",
        url: (s) => api.drawingUrl("dxf", { ...s.params, format: "cad" }),
      },
      {
        id: "dl-dxf-r12",
        ext: "dxf",
        url: (s) => api.drawingUrl("dxf", { ...s.params, format: "minimal" }),
      },
      {
        id: "dl-pdf",
        ext: "pdf",
        paper: true,
        url: (s) =>
          paper()
            ? api.drawingUrl("pdf", { ...s.params, paper: paper() })
            : api.drawingUrl("pdf", { ...s.params, size: features.papers.length ? null : s.size }),
      },
      {
        id: "dl-datasheet",
        ext: "pdf",
        paper: true,
        datasheet: true,
        needs: "datasheet",
        url: (s) => api.datasheetUrl({ ...s.params, paper: paper() || null }),
      },
      { id: "dl-png", ext: "png", url: (s) => api.drawingUrl("png", picture(s)) },
      { id: "dl-svg", ext: "svg", url: (s) => api.drawingUrl("svg", picture(s)) },
      {
        id: "dl-zip",
        ext: "zip",
        needs: "zip",
        paper: true,
        url: (s) => api.zipUrl({ ...s.params, paper: paper() || null }),
      },
    ];
    this.paperOf = paper;
    this.source = null;
    // Print: the server's PDF of the drawing on its paper, to scale, with its title block,
    // for the browser to print.
    this.print.addEventListener("click", () => {
      if (this.source) window.open(this.list.find((d) => d.id === "dl-pdf").url(this.source), "_blank");
    });
    for (const d of this.list) {
      const link = $(d.id);
      link.addEventListener("click", (event) => {
        if (!link.href) event.preventDefault();
      });
    }
  }

  // The papers the server prints on, as it said; the choice made before stays.
  fillPapers() {
    const chosen = this.paper.value;
    this.paper.replaceChildren(
      ...["", ...features.papers].map((paper) => {
        const option = document.createElement("option");
        option.value = paper;
        option.textContent = t(`paper.${paper || "usual"}`);
        return option;
      }),
    );
    if (features.papers.includes(chosen)) this.paper.value = chosen;
  }

  onPaper(fn) {
    this.paper.addEventListener("change", fn);
  }

  // Links to the files of `source` ({pn, units, params, size}), or none at all (null).
  show(source) {
    for (const d of this.list) {
      const link = $(d.id);
      link.hidden = Boolean(d.needs && !features[d.needs]);
      if (!source || link.hidden) {
        link.removeAttribute("href");
        link.removeAttribute("download");
        link.setAttribute("aria-disabled", "true");
        continue;
      }
      link.href = d.url(source);
      link.download = fileName(source, d.ext, {
        paper: d.paper ? this.paperOf() : "",
        datasheet: Boolean(d.datasheet),
      });
      link.removeAttribute("aria-disabled");
    }
    this.paperChoice.hidden = features.papers.length === 0;
    this.source = source;
    this.print.disabled = !source;
    this.onSource(source);
  }
}
