// The accessories panel: the accessories that fit the cylinder drawn ("This Cylinder") and
// the catalogue's whole list ("All Accessories") as two tabs; choosing one asks the page to
// draw it (`onChoose(pn)`).

import { api } from "./api.js";
import { failed } from "./connection.js";

const $ = (id) => document.getElementById(id);

export class Accessories {
  constructor({ onChoose, onDescriptions }) {
    this.onDescriptions = onDescriptions;
    this.tabThis = $("tab-this");
    this.tabAll = $("tab-all");
    this.panelThis = $("acc-this");
    this.panelAll = $("acc-all");
    this.descriptions = new Map(); // accessory part number -> its description
    this.thisCylinderFor = "";
    for (const tab of [this.tabThis, this.tabAll]) {
      tab.addEventListener("click", () => this.showTab(tab));
      tab.addEventListener("keydown", (event) => {
        if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
        const other = tab === this.tabThis ? this.tabAll : this.tabThis;
        this.showTab(other);
        other.focus();
      });
    }
    document.querySelector(".accessories").addEventListener("click", (event) => {
      const entry = event.target.closest(".acc-entry");
      if (entry) onChoose(entry.dataset.pn);
    });
  }

  describe(pn) {
    return this.descriptions.get(pn);
  }

  showTab(tab) {
    for (const [button, panel] of [
      [this.tabThis, this.panelThis],
      [this.tabAll, this.panelAll],
    ]) {
      const selected = button === tab;
      button.setAttribute("aria-selected", String(selected));
      button.tabIndex = selected ? 0 : -1;
      panel.hidden = !selected;
    }
  }

  // `cylinder`: the list is that cylinder's; the desktop dialog's own entry that reloads it
  // is a command there, not an accessory, and stays off the page.
  fill(panel, entries, cylinder = null) {
    if (cylinder) entries = entries.filter((entry) => entry.partNumber !== cylinder);
    panel.querySelector("ul").replaceChildren(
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

  // The accessories that fit the cylinder `pn`, asked once per cylinder.
  async forCylinder(pn) {
    if (pn === this.thisCylinderFor) return;
    this.thisCylinderFor = pn;
    try {
      const answer = await api.accessories(pn);
      if (this.thisCylinderFor === pn && answer.accessories) {
        this.fill(this.panelThis, answer.accessories, pn);
      }
    } catch (error) {
      this.thisCylinderFor = "";
      failed(error);
    }
  }

  // The whole list, and with it every accessory's description.
  async loadAll() {
    try {
      const all = await api.accessories(null);
      this.fill(this.panelAll, all.accessories);
      for (const entry of all.accessories) this.descriptions.set(entry.partNumber, entry.description);
      this.onDescriptions();
    } catch (error) {
      failed(error);
    }
  }
}
