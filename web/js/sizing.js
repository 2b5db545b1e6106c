// The "Find a cylinder" panel: load, pressure, stroke, mount and action (and optionally speed,
// mass and cycles) in the units the page is set to; the cylinders of the catalogue that fit,
// with their margins, each of which can be drawn; and for a part, its force against pressure
// as a chart, with its buckling limit and air use beside it. Every value is the server's
// (/api/select, /api/sizing); the page only converts SI units for showing them. The panel's
// own words are the page's messages (sizing.*) in the buyer's language; the server's texts
// (its refusals, why a cylinder does not fit) are shown as it writes them.
//
//   const panel = mountSizing(element, { api, units: () => "in", part: () => "1500D01-04A",
//                                        onChoose: (pn) => draw(pn) });
//   panel.chart("1500D01-04A");
//   panel.relabel();   // after the page's language changed

import { Unreachable } from "./api.js";
import { t, translatePage } from "./i18n.js";

const SHOWN = {
  in: { force: "lbf", pressure: "psi", length: "in", speed: "in/s", mass: "lb" },
  mm: { force: "N", pressure: "bar", length: "mm", speed: "mm/s", mass: "kg" },
};
// SI units per unit shown.
const FACTOR = {
  lbf: 4.4482216152605, N: 1, psi: 6894.757293168361, bar: 1e5, in: 0.0254, mm: 0.001,
  "in/s": 0.0254, "mm/s": 0.001, lb: 0.45359237, kg: 1,
};
const CUBIC_FOOT = 0.028316846592; // m^3
const SVG = "http://www.w3.org/2000/svg";
const STYLE_ID = "sizing-style";

// The actions the form offers, by the server's names; "" is any action.
const ACTIONS = [
  ["", "sizing.anyAction"],
  ["double", "sizing.double"],
  ["spring", "sizing.spring"],
  ["nonrotating", "sizing.nonrotating"],
  ["reverse", "sizing.reverse"],
];
// The fields a selection cannot do without, and what the panel asks when one is empty.
const REQUIRED = { load: "sizing.enterLoad", pressure: "sizing.enterPressure", stroke: "sizing.enterStroke" };

// The panel's words are messages (i18n.js): data-msg elements take their text from
// translatePage, data-msg-unit labels are filled with the unit the page is set to.
const TEMPLATE = `
<h2 id="sz-heading" data-msg="sizing.heading"></h2>
<form class="sz-form" novalidate>
  <p class="sz-intro" data-msg="sizing.intro"></p>
  <div class="sz-grid">
    <label for="sz-load" data-msg-unit="sizing.load" data-unit="force"></label>
    <input id="sz-load" type="text" name="load" inputmode="decimal" required aria-describedby="sz-status">
    <label for="sz-pressure" data-msg-unit="sizing.pressure" data-unit="pressure"></label>
    <input id="sz-pressure" type="text" name="pressure" inputmode="decimal" required>
    <label for="sz-stroke" data-msg-unit="sizing.stroke" data-unit="length"></label>
    <input id="sz-stroke" type="text" name="stroke" inputmode="decimal" required>
    <label for="sz-direction" data-msg="sizing.direction"></label>
    <select id="sz-direction" name="direction">
      <option value="push" data-msg="sizing.push"></option>
      <option value="pull" data-msg="sizing.pull"></option>
    </select>
    <label for="sz-mount" data-msg="sizing.mount"></label>
    <select id="sz-mount" name="mount"><option value="" data-msg="sizing.anyMount"></option></select>
    <label for="sz-action" data-msg="sizing.action"></label>
    <select id="sz-action" name="action"></select>
  </div>
  <fieldset class="sz-optional">
    <legend data-msg="sizing.optional"></legend>
    <div class="sz-grid">
      <label for="sz-speed" data-msg-unit="sizing.speed" data-unit="speed"></label>
      <input id="sz-speed" type="text" name="speed" inputmode="decimal">
      <label for="sz-mass" data-msg-unit="sizing.mass" data-unit="mass"></label>
      <input id="sz-mass" type="text" name="mass" inputmode="decimal">
      <label for="sz-cycles" data-msg="sizing.cycles"></label>
      <input id="sz-cycles" type="text" name="cycles" inputmode="decimal">
    </div>
  </fieldset>
  <button type="submit" data-msg="sizing.submit"></button>
  <p id="sz-status" class="sz-status" role="status" aria-live="polite"></p>
</form>
<div class="sz-results" hidden>
  <table class="sz-table">
    <caption data-msg="sizing.caption"></caption>
    <thead><tr>
      <th scope="col" data-msg="sizing.colPart"></th><th scope="col" data-msg="sizing.colLoadRatio"></th>
      <th scope="col" data-msg="sizing.airPerCycle"></th><th scope="col" data-msg="sizing.colBuckling"></th>
      <th scope="col" data-msg="sizing.colStop"></th><th scope="col"><span class="sz-hidden" data-msg="sizing.draw"></span></th>
    </tr></thead>
    <tbody></tbody>
  </table>
  <div class="sz-near" hidden>
    <h3 data-msg="sizing.nearHeading"></h3>
    <ul></ul>
  </div>
</div>
<section class="sz-part" aria-labelledby="sz-part-heading">
  <h3 id="sz-part-heading" data-msg="sizing.partHeading"></h3>
  <button type="button" class="sz-chart-shown" data-msg="sizing.chartShown"></button>
  <p class="sz-part-status" role="status" aria-live="polite"></p>
  <div class="sz-figure" hidden>
    <div class="sz-chart"></div>
    <dl class="sz-facts"></dl>
  </div>
</section>`;

function fixed(value, decimals) {
  return Number.isFinite(value) ? value.toFixed(decimals) : "-";
}

// Round steps for an axis from 0 to `top`: 1, 2 or 5 times a power of ten, four to eight.
function ticks(top) {
  const rough = top / 5;
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => top / s <= 8) ?? 10 * power;
  const out = [];
  for (let v = 0; v <= top * 1.0001; v += step) out.push(v);
  return out;
}

function number(text) {
  const typed = String(text ?? "").trim().replace(",", ".");
  return typed === "" ? null : typed;
}

export function mountSizing(element, { api, units = () => "in", part = () => "", onChoose = () => {} }) {
  if (!document.getElementById(STYLE_ID)) {
    const link = document.createElement("link");
    link.id = STYLE_ID;
    link.rel = "stylesheet";
    link.href = "/sizing.css";
    document.head.append(link);
  }
  element.classList.add("sizing");
  element.setAttribute("aria-labelledby", "sz-heading");
  element.innerHTML = TEMPLATE;
  const $ = (selector) => element.querySelector(selector);
  const form = $(".sz-form");
  const status = $("#sz-status");
  const results = $(".sz-results");
  const body = $(".sz-table tbody");
  const near = $(".sz-near");
  const partStatus = $(".sz-part-status");
  const figure = $(".sz-figure");
  const chartBox = $(".sz-chart");
  const facts = $(".sz-facts");
  let serial = 0;
  let chartSerial = 0;
  let charted = "";
  // What the panel shows, kept to be said again in another language: the two status lines
  // as functions giving their text, the last selection's candidates and the last chart.
  let statusWords = () => "";
  let partWords = () => "";
  let candidates = [];
  let lastChart = null;

  for (const [value, name] of ACTIONS) {
    const option = new Option("", value);
    option.dataset.msg = name;
    $("#sz-action").append(option);
  }
  api.options().then((answer) => {
    for (const m of answer?.mounts ?? []) {
      // Volume chambers push nothing and multiposition cylinders need a mid position.
      if (!m.code || m.code.startsWith("V") || m.code.endsWith("-")) continue;
      $("#sz-mount").append(new Option(`${m.code} - ${m.label}`, m.code));
    }
  }, () => {});

  const shown = () => SHOWN[units() === "mm" ? "mm" : "in"];
  function labelUnits() {
    const u = shown();
    for (const label of element.querySelectorAll("[data-msg-unit]")) {
      label.textContent = t(label.dataset.msgUnit, { unit: u[label.dataset.unit] });
    }
  }
  form.addEventListener("focusin", labelUnits);

  // The form as the server's parameters: each value with its unit.
  function parameters() {
    const u = shown();
    const value = (name) => number(form.elements[name].value);
    const withUnit = (name, unit) => (value(name) === null ? null : value(name) + unit);
    return {
      load: withUnit("load", u.force),
      pressure: withUnit("pressure", u.pressure),
      stroke: withUnit("stroke", u.length),
      direction: form.elements.direction.value,
      mount: form.elements.mount.value || null,
      action: form.elements.action.value || null,
      speed: withUnit("speed", u.speed),
      mass: withUnit("mass", u.mass),
      cycles: withUnit("cycles", "/min"),
    };
  }

  function markInvalid(name) {
    for (const input of form.querySelectorAll("input")) input.removeAttribute("aria-invalid");
    const field = name ? form.elements[name] : null;
    if (field) {
      field.setAttribute("aria-invalid", "true");
      field.focus();
    }
  }

  // `words` gives the status's text in the page's language (or the server's own text).
  function say(words, kind) {
    statusWords = words;
    status.textContent = words();
    status.dataset.kind = kind;
  }

  function sayOfPart(words) {
    partWords = words;
    partStatus.textContent = words();
  }

  // A failed request in words: the server's own text, or that it did not answer.
  const failure = (error) => () => (error instanceof Unreachable || !error?.message
    ? t("sizing.noAnswer") : error.message);

  function air(litres) {
    return shown().length === "in"
      ? `${fixed((litres / 1000) / CUBIC_FOOT, 4)} SCF`
      : `${fixed(litres, 3)} L`;
  }

  function row(c) {
    const tr = document.createElement("tr");
    const stop = c.stop_margin === null || c.stop_margin === undefined ? "-" : `${fixed(c.stop_margin, 1)}x`;
    const cells = [
      c.part_number,
      fixed(c.load_ratio, 2),
      air(c.air_per_cycle_L),
      c.buckling_margin === null ? "-" : `${fixed(c.buckling_margin, 1)}x`,
      stop !== "-" && c.note ? t("sizing.withBumpers", { margin: stop }) : stop,
    ];
    cells.forEach((text, i) => {
      const cell = document.createElement(i === 0 ? "th" : "td");
      if (i === 0) cell.scope = "row";
      cell.textContent = text;
      tr.append(cell);
    });
    const td = document.createElement("td");
    const button = document.createElement("button");
    button.type = "button";
    button.className = "sz-choose";
    button.dataset.pn = c.part_number;
    button.textContent = t("sizing.draw");
    button.setAttribute("aria-label", t("sizing.drawPn", { pn: c.part_number }));
    td.append(button);
    tr.append(td);
    return tr;
  }

  function showCandidates() {
    body.replaceChildren(...candidates.map(row));
  }

  async function find() {
    labelUnits();
    const serialNow = ++serial;
    const params = parameters();
    for (const [name, message] of Object.entries(REQUIRED)) {
      if (params[name] === null) {
        say(() => t(message), "error");
        markInvalid(name);
        return;
      }
    }
    markInvalid(null);
    say(() => t("sizing.looking"), "busy");
    let answer;
    try {
      answer = await api.select(params);
    } catch (error) {
      if (serialNow !== serial) return;
      say(failure(error), "error");
      markInvalid(error?.body?.error?.parameter);
      results.hidden = true;
      return;
    }
    if (serialNow !== serial) return;
    if (answer.error) {
      say(() => answer.error.text, "error");
      results.hidden = true;
      return;
    }
    candidates = answer.candidates;
    showCandidates();
    const list = near.querySelector("ul");
    list.replaceChildren(...answer.near.map((c) => {
      const li = document.createElement("li");
      li.textContent = `${c.part_number}: ${c.failures.join("; ")}`;
      return li;
    }));
    near.hidden = answer.near.length === 0;
    results.hidden = false;
    $(".sz-table").hidden = answer.candidates.length === 0;
    const stroke = `${answer.stroke_code}`;
    const count = answer.candidates.length;
    say(() => (count === 0 ? t("sizing.noneFits", { stroke })
      : count === 1 ? t("sizing.oneFits", { stroke })
        : t("sizing.manyFit", { count, stroke })), "ok");
    if (charted) chart(charted);
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    find();
  });
  body.addEventListener("click", (event) => {
    const button = event.target.closest(".sz-choose");
    if (!button) return;
    onChoose(button.dataset.pn);
    chart(button.dataset.pn);
  });
  $(".sz-chart-shown").addEventListener("click", () => {
    const pn = part();
    if (pn) {
      chart(pn);
    } else {
      sayOfPart(() => t("sizing.noPart"));
    }
  });

  // Force against pressure for `pn`: the server's forces at the rated minimum, the pressure
  // asked and the rated maximum (they are straight lines in the pressure).
  async function chart(pn) {
    const serialNow = ++chartSerial;
    charted = pn;
    const pressure = parameters().pressure ?? "80psi";
    const cycles = parameters().cycles;
    sayOfPart(() => t("sizing.charting", { pn }));
    let at;
    try {
      at = await api.sizing({ pn, pressure, cycles });
    } catch (error) {
      if (serialNow !== chartSerial) return;
      sayOfPart(failure(error));
      figure.hidden = true;
      lastChart = null;
      return;
    }
    if (serialNow !== chartSerial) return;
    if (at.error) {
      sayOfPart(() => `${pn}: ${at.error.text}`);
      figure.hidden = true;
      lastChart = null;
      return;
    }
    const points = [at];
    for (const p of [at.rated_pressure_min_Pa, at.rated_pressure_max_Pa]) {
      if (p === null || p === undefined || p <= 0 || p === at.inputs.pressure_Pa) continue;
      try {
        const other = await api.sizing({ pn, pressure: `${p}Pa` });
        if (!other.error) points.push(other);
      } catch {
        // the chart is drawn with the points it has
      }
    }
    if (serialNow !== chartSerial) return;
    points.sort((a, b) => a.inputs.pressure_Pa - b.inputs.pressure_Pa);
    const load = parameters().load;
    const loadN = load === null ? null : Number(number(form.elements.load.value)) * FACTOR[shown().force];
    lastChart = { pn, points, at, loadN: Number.isFinite(loadN) ? loadN : null };
    drawChart(lastChart);
    const u = shown();
    const asked = `${fixed(at.inputs.pressure_Pa / FACTOR[u.pressure], u.pressure === "bar" ? 2 : 0)} ${u.pressure}`;
    sayOfPart(() => t("sizing.chartedAt", { pn, pressure: asked }));
    figure.hidden = false;
  }

  function drawChart({ pn, points, at, loadN }) {
    const u = shown();
    const fu = FACTOR[u.force];
    const pu = FACTOR[u.pressure];
    const width = 360;
    const height = 220;
    const left = 52;
    const bottom = 36;
    const top = 10;
    const right = 12;
    const forces = points.flatMap((p) => [p.force_extend_N, p.force_retract_N]).filter(Number.isFinite);
    const pTicks = ticks(Math.max(at.rated_pressure_max_Pa ?? 0, ...points.map((p) => p.inputs.pressure_Pa)) / pu);
    const fTicks = ticks((Math.max(1, ...forces, loadN ?? 0) * 1.05) / fu);
    const pMax = Math.max(...pTicks) * pu * 1.02;
    const fMax = Math.max(...fTicks, (Math.max(1, ...forces, loadN ?? 0) * 1.05) / fu) * fu;
    const x = (pa) => left + (pa / pMax) * (width - left - right);
    const y = (n) => height - bottom - (Math.max(0, n) / fMax) * (height - top - bottom);
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-labelledby", "sz-chart-title sz-chart-desc");
    svg.classList.add("sz-svg");
    const add = (name, attributes, text) => {
      const node = document.createElementNS(SVG, name);
      for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
      if (text !== undefined) node.textContent = text;
      svg.append(node);
      return node;
    };
    add("title", { id: "sz-chart-title" }, t("sizing.chartTitle", { pn }));
    const line = (key) => points.filter((p) => Number.isFinite(p[key]))
      .map((p) => `${fixed(p.inputs.pressure_Pa / pu, 1)} ${u.pressure}: ${fixed(p[key] / fu, 1)} ${u.force}`).join(", ");
    const described = [
      t("sizing.descExtend", { values: line("force_extend_N") }),
      t("sizing.descRetract", { values: line("force_retract_N") }),
      loadN === null ? "" : t("sizing.descLoad", { load: `${fixed(loadN / fu, 1)} ${u.force}` }),
      at.rated_pressure_min_Pa === null ? "" : t("sizing.descRated", {
        from: fixed(at.rated_pressure_min_Pa / pu, 1), to: fixed(at.rated_pressure_max_Pa / pu, 1), unit: u.pressure,
      }),
    ].filter(Boolean).join(" ");
    add("desc", { id: "sz-chart-desc" }, described);
    if (at.rated_pressure_min_Pa !== null && at.rated_pressure_max_Pa !== null) {
      add("rect", {
        class: "sz-rated", x: x(at.rated_pressure_min_Pa), y: top,
        width: x(at.rated_pressure_max_Pa) - x(at.rated_pressure_min_Pa), height: height - top - bottom,
      });
    }
    for (const value of pTicks) {
      const pa = value * pu;
      add("line", { class: "sz-grid", x1: x(pa), x2: x(pa), y1: top, y2: height - bottom });
      add("text", { class: "sz-tick", x: x(pa), y: height - bottom + 14, "text-anchor": "middle" },
        String(Number(value.toPrecision(6))));
    }
    for (const value of fTicks) {
      const n = value * fu;
      add("line", { class: "sz-grid", x1: left, x2: width - right, y1: y(n), y2: y(n) });
      add("text", { class: "sz-tick", x: left - 4, y: y(n) + 4, "text-anchor": "end" },
        String(Number(value.toPrecision(6))));
    }
    add("line", { class: "sz-axis", x1: left, x2: width - right, y1: height - bottom, y2: height - bottom });
    add("line", { class: "sz-axis", x1: left, x2: left, y1: top, y2: height - bottom });
    add("text", { class: "sz-label", x: (left + width - right) / 2, y: height - 4, "text-anchor": "middle" },
      t("sizing.axisPressure", { unit: u.pressure }));
    add("text", { class: "sz-label", x: 12, y: (top + height - bottom) / 2, "text-anchor": "middle",
      transform: `rotate(-90 12 ${(top + height - bottom) / 2})` }, t("sizing.axisForce", { unit: u.force }));
    const polyline = (key, cls) => {
      const pts = points.filter((p) => Number.isFinite(p[key]));
      if (pts.length === 0) return;
      add("polyline", { class: cls, points: pts.map((p) => `${x(p.inputs.pressure_Pa)},${y(p[key])}`).join(" ") });
    };
    polyline("force_extend_N", "sz-extend");
    polyline("force_retract_N", "sz-retract");
    if (loadN !== null) add("line", { class: "sz-load", x1: left, x2: width - right, y1: y(loadN), y2: y(loadN) });
    chartBox.replaceChildren(svg);

    const legend = document.createElement("ul");
    legend.className = "sz-legend";
    for (const [cls, name] of [["sz-extend", "sizing.legendExtend"], ["sz-retract", "sizing.legendRetract"],
      ["sz-load", "sizing.legendLoad"], ["sz-rated", "sizing.legendRated"]]) {
      const li = document.createElement("li");
      const swatch = document.createElement("span");
      swatch.className = `sz-swatch ${cls}`;
      swatch.setAttribute("aria-hidden", "true");
      li.append(swatch, ` ${t(name)}`);
      legend.append(li);
    }
    chartBox.append(legend);

    const lu = FACTOR[u.length];
    const entries = [
      [t("sizing.factBuckling"), at.buckling_push_max_N === null ? "-" : `${fixed(at.buckling_push_max_N / fu, 1)} ${u.force}`],
      [t("sizing.factStroke"), at.stroke_max_for_buckling_m === null ? "-" : `${fixed(at.stroke_max_for_buckling_m / lu, u.length === "in" ? 2 : 0)} ${u.length}`],
      [t("sizing.airPerCycle"), air(at.air_per_cycle_L)],
    ];
    if (at.air_per_minute_L !== null) {
      entries.push([t("sizing.factAirMinute"), u.length === "in"
        ? `${fixed(at.air_per_minute_L / 1000 / CUBIC_FOOT, 3)} SCFM`
        : `${fixed(at.air_per_minute_L, 2)} L/min`]);
    }
    // The parameters the server names as not given are its own words.
    for (const m of at.missing ?? []) entries.push([t("sizing.factMissing"), m]);
    facts.replaceChildren(...entries.flatMap(([term, value]) => {
      const dt = document.createElement("dt");
      dt.textContent = term;
      const dd = document.createElement("dd");
      dd.textContent = value;
      return [dt, dd];
    }));
  }

  // Every word of the panel in the page's language now: the fixed ones, the units' labels,
  // the status lines, the candidates' buttons and the chart (from the answers it has).
  function relabel() {
    translatePage(element);
    labelUnits();
    status.textContent = statusWords();
    partStatus.textContent = partWords();
    showCandidates();
    if (lastChart) drawChart(lastChart);
  }
  relabel();

  return { find, chart, relabel };
}
