// The "Build Cylinder" panel: bore, mount, options, stroke, mid position and extensions
// chosen one by one, spelling the part number they make. It follows a part number typed in
// the field, and tells the page (`onBuilt`) the part number a choice made.

import { t } from "./i18n.js";
import {
  Catalogue,
  bothUnits,
  inUnits,
  inWords,
  inches,
  lengthCode,
  millimetres,
  strokeReadout,
  typedSixteenths,
} from "./partnumber.js";

const FIRST_STROKE = 16; // a first build is a one-inch stroke, the catalogue's typical length
const $ = (id) => document.getElementById(id);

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

// In words, and a code that ends in the part number's dash ("D1-") shown without it.
function fillWords(select, items) {
  fillItems(select, items);
  for (const option of select.options) {
    option.textContent = inWords(option.textContent).replace(/^(\S+?)-+ - /, "$1 - ");
  }
}

function enableItems(select, disabled) {
  for (const option of select.options) option.disabled = disabled.has(Number(option.value));
}

export class Builder {
  // `units()`: the units the page shows lengths in. `onBuilt(text)`: a choice built `text`.
  constructor({ units, onBuilt }) {
    this.units = units;
    this.onBuilt = onBuilt;
    this.catalogue = null;
    // `synced`: the lengths and options belong to the bore and mount (the user set them, or
    // the catalogue read them from the checked part number). A typed part number moves bore
    // and mount at once but its lengths only once checked, and until then nothing is built.
    this.chosen = { bore: 0, mount: 0, bits: 0, synced: false };
    this.ui = {
      next: $("builder-next"),
      bore: $("bore"),
      mount: $("mount"),
      options: $("options"),
      optionBoxes: $("option-boxes"),
      strokeBar: $("stroke-bar"),
      strokeLen: $("stroke-len"),
      midRow: $("mid-row"),
      midBar: $("mid-bar"),
      midLen: $("mid-len"),
      strokeReadout: $("stroke-readout"),
      strokeNote: $("stroke-note"),
      strokeMax: $("stroke-max"),
      extensions: $("extensions"),
      rod: $("rod-ext"),
      rodLen: $("rod-ext-len"),
      rodReadout: $("rod-ext-readout"),
      thread: $("thread-ext"),
      threadLen: $("thread-ext-len"),
      threadReadout: $("thread-ext-readout"),
      built: $("built-pn"),
      why: $("builder-why"),
      strokeLabel: $("stroke-len-label"),
      midLabel: $("mid-len-label"),
    };
  }

  // The builder's tables arrived: fill the lists and listen to the choices.
  setCatalogue(catalogue) {
    const ui = this.ui;
    this.catalogue = catalogue;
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
    this.selectBore(0);
    this.selectMount(0);

    ui.bore.addEventListener("change", () => {
      this.clearNote();
      this.selectBore(Number(ui.bore.value));
      this.update();
      this.changed();
    });
    ui.mount.addEventListener("change", () => {
      this.clearNote();
      this.selectMount(Number(ui.mount.value));
      this.update();
      this.changed();
    });
    ui.optionBoxes.addEventListener("change", () => {
      this.collectOptions();
      this.changed();
    });
    // The offers of the line that says why a choice is off limits.
    ui.why.addEventListener("click", (event) => {
      const button = event.target.closest("button");
      if (!button) return;
      if (button.dataset.uncheck) {
        for (const box of this.optionInputs()) {
          if (box.value === button.dataset.uncheck) box.checked = false;
        }
        this.collectOptions();
      } else if (button.dataset.clear === "bore") {
        this.selectBore(0);
        this.update();
      } else if (button.dataset.clear === "mount") {
        this.selectMount(0);
        this.update();
      }
      this.changed();
    });
    for (const input of [ui.strokeBar, ui.midBar, ui.rodLen, ui.threadLen]) {
      input.addEventListener("input", () => {
        this.clearNote();
        if (input === ui.strokeBar) this.update();
        else this.showLengths();
      });
      input.addEventListener("change", () => this.changed());
    }
    ui.strokeLen.addEventListener("change", () => this.typedLength(ui.strokeLen, ui.strokeBar));
    ui.midLen.addEventListener("change", () => this.typedLength(ui.midLen, ui.midBar));
    for (const box of [ui.rod, ui.thread]) box.addEventListener("change", () => this.changed());
    this.update();
  }

  clearNote() {
    this.ui.strokeNote.textContent = "";
  }

  complete() {
    return this.chosen.bore > 0 && this.chosen.mount > 0;
  }

  optionInputs() {
    return [...this.ui.optionBoxes.querySelectorAll("input")];
  }

  // Options that the chosen cylinder or the options beside them refuse are disabled; a box
  // that is checked but disabled is cleared.
  collectOptions() {
    const cylinder = this.catalogue.cylinder(this.chosen.bore, this.chosen.mount);
    let bits = 0;
    for (const box of this.optionInputs()) if (box.checked) bits |= Number(box.value);
    let disabled = this.catalogue.disabledOptionBoxes(cylinder, bits);
    bits &= ~disabled;
    disabled = this.catalogue.disabledOptionBoxes(cylinder, bits);
    for (const box of this.optionInputs()) {
      const bit = Number(box.value);
      box.disabled = Boolean(disabled & bit);
      box.checked = Boolean(bits & bit);
    }
    this.chosen.bits = bits;
    this.explainDisabled(cylinder, bits, disabled);
  }

  // Says why what is greyed out is, and offers to undo the choice that excludes it: beside a
  // greyed option the option or the cylinder that excludes it, and under the lists a button
  // that removes the excluding option, or clears the bore or mount that greys out the other.
  explainDisabled(cylinder, bits, disabled) {
    const { catalogue, chosen } = this;
    const offers = [];
    const cylinderName = () =>
      `${catalogue.bores[chosen.bore].code}${catalogue.mounts[chosen.mount].code}`.replace(/-+$/, "");
    for (const box of this.optionInputs()) {
      const bit = Number(box.value);
      let note = box.parentElement.querySelector(".why-note");
      let text = "";
      if (disabled & bit) {
        const why = catalogue.excludedBy(cylinder, bits, bit);
        if (why.options.length) {
          const codes = why.options.map((b) => catalogue.options.find((o) => o.bit === b)?.code);
          text = t("why.notWith", { options: codes.join(", ") });
          for (const other of why.options) if (!offers.includes(other)) offers.push(other);
        } else if (why.cylinder && chosen.bore && chosen.mount) {
          text = t("why.notFor", { cylinder: cylinderName() });
        }
      }
      if (!text) {
        note?.remove();
        continue;
      }
      if (!note) {
        note = document.createElement("span");
        note.className = "why-note";
        box.parentElement.append(note);
      }
      note.textContent = ` (${text})`;
    }
    this.showWhy(
      offers.map((bit) => {
        const option = catalogue.options.find((o) => o.bit === bit);
        return {
          offer: t("why.uncheck", { option: `${option.code} ${option.label}` }),
          data: { uncheck: String(bit) },
        };
      }),
    );
  }

  // Which bores and mounts the chosen mount and bore grey out, with the offer to clear it.
  explainItems() {
    const { ui, catalogue, chosen } = this;
    const lines = [];
    const off = (select) => [...select.options].some((o) => o.disabled);
    if (chosen.bore && off(ui.mount)) {
      lines.push({
        text: t("why.mounts", { bore: inWords(catalogue.bores[chosen.bore].label) }),
        offer: t("why.anyBore"),
        data: { clear: "bore" },
      });
    }
    if (chosen.mount && off(ui.bore)) {
      lines.push({
        text: t("why.bores", { mount: inWords(catalogue.mounts[chosen.mount].label) }),
        offer: t("why.anyMount"),
        data: { clear: "mount" },
      });
    }
    return lines;
  }

  showWhy(optionLines) {
    const lines = [...this.explainItems(), ...optionLines];
    const ui = this.ui;
    ui.why.replaceChildren(
      ...lines.map((line) => {
        const item = document.createElement("span");
        item.className = "why-line";
        if (line.text) item.append(line.text, " ");
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = line.offer;
        Object.assign(button.dataset, line.data);
        item.append(button);
        return item;
      }),
    );
    ui.why.hidden = lines.length === 0;
  }

  // The controls as the chosen bore and mount allow them.
  update() {
    const { ui, catalogue, chosen } = this;
    const complete = this.complete();
    const mountCode = complete ? catalogue.mounts[chosen.mount].code : "";
    const throughRod = complete && Catalogue.isThroughRod(mountCode);
    ui.strokeBar.disabled = !complete;
    ui.strokeLen.disabled = !complete;
    ui.options.disabled = !complete;
    if (throughRod) {
      ui.rod.checked = false;
      ui.thread.checked = false;
    }
    ui.extensions.disabled = !complete || throughRod;
    ui.midRow.hidden = !(complete && chosen.mount === catalogue.multipositionMount);
    ui.next.textContent = !chosen.bore
      ? t("build.chooseBore")
      : !chosen.mount
        ? t("build.chooseMount")
        : "";
    ui.next.hidden = complete;
    ui.strokeMax.textContent = "";
    if (complete) {
      const cylinder = catalogue.cylinder(chosen.bore, chosen.mount);
      const longest = (cylinder?.maxStroke ?? 0) * 16;
      ui.strokeBar.max = String(longest);
      const name = `${catalogue.bores[chosen.bore].code} ${mountCode}`;
      ui.strokeMax.textContent = t("build.longest", {
        name,
        code: `${lengthCode(longest)} = ${bothUnits(longest)}`,
      });
      this.collectOptions();
    } else {
      this.showWhy([]);
    }
    ui.midBar.max = String(Math.min(catalogue.lengths.midPositionMax, Number(ui.strokeBar.value)));
    this.showLengths();
  }

  // The choices of no cylinder: nothing of an earlier one stays behind, greyed out.
  clearChoices() {
    const ui = this.ui;
    for (const box of this.optionInputs()) box.checked = false;
    this.chosen.bits = 0;
    ui.rod.checked = false;
    ui.thread.checked = false;
    ui.strokeBar.value = String(FIRST_STROKE);
    ui.midBar.value = "0";
    this.clearNote();
  }

  // The read-outs, the typed lengths in the page's units and the part number built.
  showLengths() {
    const ui = this.ui;
    ui.strokeReadout.textContent = strokeReadout(
      Number(ui.strokeBar.value),
      ui.midRow.hidden ? null : Number(ui.midBar.value),
    );
    const units = this.units();
    ui.strokeLabel.textContent = t("build.strokeTyped", { units });
    ui.midLabel.textContent = t("build.midTyped", { units });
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
      const value = Number(bar.value);
      out.textContent = units === "mm" ? `${millimetres(value)} mm` : `${inches(value)} in`;
    }
    ui.built.textContent =
      this.catalogue && this.chosen.synced ? this.catalogue.build(this.builtChoice()) : "";
  }

  // A length typed in the chosen units becomes the nearest length code the slider allows,
  // and the note says what was made of it.
  typedLength(box, bar) {
    const ui = this.ui;
    const units = this.units();
    if (box.value.trim() === "") return; // emptied to type afresh: the slider stays as it is
    const typed = typedSixteenths(box.value, units);
    const mid = bar === ui.midBar;
    if (typed === null) {
      ui.strokeNote.textContent = t(mid ? "build.typeMid" : "build.typeStroke", {
        units,
        example: units === "mm" ? "150" : "6, 2 7/16",
      });
      box.value = inUnits(Number(bar.value), units);
      return;
    }
    const chosen = Math.min(Math.max(typed.sixteenths, Number(bar.min)), Number(bar.max));
    bar.value = String(chosen);
    const written = box.value.trim();
    const asTyped = /[a-z"]$/i.test(written) ? written : `${written} ${typed.unit}`;
    const code = `${lengthCode(chosen)} = ${bothUnits(chosen)}`;
    if (chosen < typed.sixteenths) {
      ui.strokeNote.textContent = t(mid ? "build.tooLongMid" : "build.tooLongStroke", { typed: asTyped, code });
    } else if (typed.exact) {
      ui.strokeNote.textContent = t("build.exact", { typed: asTyped, code });
    } else {
      ui.strokeNote.textContent = t("build.nearest", { typed: asTyped, code });
    }
    box.value = inUnits(chosen, units);
    if (bar === ui.strokeBar) this.update();
    this.changed();
  }

  builtChoice() {
    const ui = this.ui;
    return {
      bore: this.chosen.bore,
      mount: this.chosen.mount,
      stroke: Number(ui.strokeBar.value),
      mid: Number(ui.midBar.value),
      bits: this.chosen.bits,
      rod: ui.rod.checked && !ui.extensions.disabled ? Number(ui.rodLen.value) : null,
      thread: ui.thread.checked && !ui.extensions.disabled ? Number(ui.threadLen.value) : null,
    };
  }

  // A choice fills the part-number field; the check follows as after typing.
  changed() {
    this.chosen.synced = true;
    this.showLengths();
    const text = this.ui.built.textContent;
    if (text) this.onBuilt(text);
  }

  selectBore(item) {
    this.chosen.bore = item;
    this.ui.bore.value = String(item);
    enableItems(this.ui.mount, this.catalogue.mountsDisabledBy(item));
  }

  selectMount(item) {
    this.chosen.mount = item;
    this.ui.mount.value = String(item);
    enableItems(this.ui.bore, this.catalogue.boresDisabledBy(item));
  }

  // Follows a typed part number: bore, mount (when the bore offers it) and, once the
  // catalogue has read the number (`answer`), its options, stroke, mid position and extensions.
  load(text, answer) {
    const { ui, catalogue } = this;
    if (!catalogue) return;
    this.chosen.synced = false;
    this.selectBore(catalogue.findBore(text.slice(0, 4)));
    const mount = catalogue.findMount(text.slice(4, 7));
    if (!ui.mount.options[mount]?.disabled) this.selectMount(mount);
    if (answer?.kind === "cylinder" && this.complete()) {
      const bits = answer.options.reduce((sum, o) => sum | o.bit, 0);
      for (const box of this.optionInputs()) box.checked = Boolean(bits & Number(box.value));
      this.update();
      ui.midBar.max = String(catalogue.lengths.midPositionMax);
      const sixteenths = (length) => Math.round(length.in * 16);
      ui.strokeBar.value = String(sixteenths(answer.stroke));
      if (answer.midPosition) ui.midBar.value = String(sixteenths(answer.midPosition));
      ui.rod.checked = Boolean(answer.rodExtension);
      if (answer.rodExtension) ui.rodLen.value = String(sixteenths(answer.rodExtension));
      ui.thread.checked = Boolean(answer.threadExtension);
      if (answer.threadExtension) ui.threadLen.value = String(sixteenths(answer.threadExtension));
      this.chosen.synced = true;
    } else if (answer) {
      this.clearChoices();
    }
    this.update();
  }
}
