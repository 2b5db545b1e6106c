// Share and come back: the address of exactly the part and view shown, copied with one
// press and shown as a QR code for a phone, and the last few parts drawn in this browser one
// click away. The address is the page's state (state.js), so opening it shows the same.

import { t } from "./i18n.js";
import { addressOf, state } from "./state.js";
import { encode } from "../vendor/uqr/uqr.js";

const RECENT_KEY = "pistra.recent";
const RECENT_COUNT = 6;
const $ = (id) => document.getElementById(id);
const SVG = "http://www.w3.org/2000/svg";

// The QR code of `text` as an SVG element, a square of dark modules on white with a quiet
// border, drawn from elements (the page allows no inline markup).
export function qrCode(text) {
  const code = encode(text, { ecc: "M", border: 4 });
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("viewBox", `0 0 ${code.size} ${code.size}`);
  svg.setAttribute("shape-rendering", "crispEdges");
  const ground = document.createElementNS(SVG, "rect");
  ground.setAttribute("width", String(code.size));
  ground.setAttribute("height", String(code.size));
  ground.setAttribute("fill", "#ffffff");
  const path = document.createElementNS(SVG, "path");
  let d = "";
  code.data.forEach((row, y) =>
    row.forEach((dark, x) => {
      if (dark) d += `M${x},${y}h1v1h-1z`;
    }),
  );
  path.setAttribute("d", d);
  path.setAttribute("fill", "#000000");
  svg.append(ground, path);
  return svg;
}

function readRecent() {
  try {
    const list = JSON.parse(localStorage.getItem(RECENT_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((e) => e && typeof e.pn === "string") : [];
  } catch {
    return [];
  }
}

export class Share {
  constructor() {
    this.button = $("share-button");
    this.panel = $("share-panel");
    this.address = $("share-address");
    this.qr = $("share-qr");
    this.status = $("share-status");
    this.recent = $("recent");
    this.recentList = $("recent-list");
    this.button.addEventListener("click", () => this.share());
    this.address.addEventListener("focus", () => this.address.select());
    this.showRecent();
  }

  // The whole address of what is shown, as a phone would open it.
  link() {
    return new URL(addressOf(), location.origin).href;
  }

  // A part is shown (pn) or none: the button and an open panel follow it.
  update() {
    this.button.disabled = !state.pn;
    if (!state.pn) this.panel.hidden = true;
    if (!this.panel.hidden) this.fill();
  }

  fill() {
    const link = this.link();
    this.address.value = link;
    this.qr.replaceChildren(qrCode(link));
    this.qr.setAttribute("aria-label", t("share.qr", { pn: state.pn }));
  }

  async share() {
    this.panel.hidden = false;
    this.fill();
    try {
      await navigator.clipboard.writeText(this.address.value);
      this.status.textContent = t("share.copied");
    } catch {
      // No clipboard here (an address not served securely, a browser that refuses): the
      // address is selected for copying by hand.
      this.address.focus();
      this.status.textContent = t("share.copyByHand");
    }
  }

  // The part just drawn goes first in the list of recent parts, with its view's address.
  remember() {
    if (!state.pn) return;
    const entry = { pn: state.pn, address: addressOf() };
    const list = [entry, ...readRecent().filter((e) => e.pn !== entry.pn)].slice(0, RECENT_COUNT);
    try {
      localStorage.setItem(RECENT_KEY, JSON.stringify(list));
    } catch {
      // A browser that keeps nothing: the list stays as it was.
    }
    this.showRecent();
  }

  showRecent() {
    const list = readRecent();
    this.recentList.replaceChildren(
      ...list.map((entry) => {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = entry.address?.startsWith("/") ? entry.address : "/?pn=" + encodeURIComponent(entry.pn);
        link.textContent = entry.pn;
        link.className = "recent-pn";
        if (entry.pn === state.pn) link.setAttribute("aria-current", "true");
        item.append(link);
        return item;
      }),
    );
    this.recent.hidden = list.length === 0;
  }
}
