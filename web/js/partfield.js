// The part-number panel: the field, the status line under it, the refusal's detail line and
// the part number spelt out in words. It says nothing to the server itself; the page checks
// what is typed and hands the answers here.

import { t } from "./i18n.js";
import { inWords } from "./partnumber.js";

const $ = (id) => document.getElementById(id);

// The refusal's account of which characters are wrong, beside the field.
function detailText(detail) {
  if (detail === null || detail === undefined) return "";
  if (typeof detail === "string") return detail;
  if (Array.isArray(detail)) return detail.map(detailText).filter(Boolean).join(" ");
  if (typeof detail === "object") return detail.text ?? detail.message ?? "";
  return String(detail);
}

function appendRows(list, rows) {
  for (const [term, value] of rows) {
    const dt = document.createElement("dt");
    dt.textContent = term;
    const dd = document.createElement("dd");
    dd.textContent = value;
    list.append(dt, dd);
  }
}

export class PartField {
  constructor() {
    this.form = $("pn-form");
    this.field = $("pn");
    this.status = $("pn-status");
    this.detail = $("pn-detail");
    this.explained = $("pn-explained");
  }

  // The text in the field, without blanks around it.
  value() {
    return this.field.value.trim();
  }

  set(text) {
    this.field.value = text;
  }

  // `onInput()` after every keystroke (upper-cased as typed), `onSubmit()` on Draw or Enter,
  // `onLeft()` when the field is left with a changed text (a phone's keyboard closed).
  listen({ onInput, onSubmit, onLeft }) {
    const field = this.field;
    field.addEventListener("input", () => {
      // Part numbers are upper case, as the catalogue spells them.
      const { selectionStart, selectionEnd } = field;
      const upper = field.value.toUpperCase();
      if (upper !== field.value) {
        field.value = upper;
        field.setSelectionRange(selectionStart, selectionEnd);
      }
      this.setStatus(t("pn.idle"), "idle");
      this.showDetail(null);
      onInput();
    });
    field.addEventListener("change", onLeft);
    this.form.addEventListener("submit", (event) => {
      event.preventDefault();
      onSubmit();
    });
  }

  // `kind`: idle, busy, ok or error, for the line's colour.
  setStatus(text, kind) {
    this.status.textContent = text;
    this.status.dataset.kind = kind;
  }

  showDetail(detail) {
    const text = detailText(detail);
    this.detail.textContent = text;
    this.detail.hidden = text === "";
  }

  // The catalogue's reading of an accepted part number, line by line; an accessory by its
  // description (`describe(pn)`, when the list of accessories has arrived).
  explain(answer, describe) {
    const rows = [];
    if (answer.kind === "cylinder") {
      rows.push([t("words.bore"), inWords(answer.bore.label)]);
      rows.push([t("words.mount"), inWords(answer.mount.label)]);
      const length = (l) => `${l.in} in (${l.mmText ?? Number(l.mm.toFixed(2))} mm)`;
      rows.push([t("words.stroke"), length(answer.stroke)]);
      if (answer.midPosition) rows.push([t("words.mid"), length(answer.midPosition)]);
      if (answer.options.length) {
        rows.push([t("words.options"), answer.options.map((o) => inWords(o.label)).join(", ")]);
      }
      if (answer.rodExtension) rows.push([t("words.rodExtension"), length(answer.rodExtension)]);
      if (answer.threadExtension) rows.push([t("words.threadExtension"), length(answer.threadExtension)]);
    } else {
      rows.push([t("words.accessory"), answer.partNumber]);
      const description = describe(answer.partNumber);
      if (description) rows.push([t("words.description"), description]);
    }
    this.explained.replaceChildren();
    appendRows(this.explained, rows);
    this.explained.hidden = false;
  }

  hideExplained() {
    this.explained.hidden = true;
  }
}
