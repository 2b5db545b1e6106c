// The drawing panel: the server's SVG picture of the drawing, fitted to the panel, zoomed at
// the pointer by wheel or pinch, moved by dragging, and the drawing's coordinates under the
// pointer. The picture describes its own view of the drawing ("pistra-view ..."), which maps
// its pixels back to drawing units. On a touch screen one finger scrolls the page past the
// drawing; two fingers zoom and move it, and after a tap on it one finger moves it too.

const SVG_NS = "http://www.w3.org/2000/svg";
const MIN_WIDTH_SHARE = 1 / 200; // the deepest zoom shows 1/200 of the picture's width
const KEY_ZOOM = 1.25;
const KEY_PAN = 0.1; // share of the visible width or height per arrow key

// The view a picture describes: x = (px - xoff) / scale, y = (height - py - yoff) / scale.
export function parseView(description) {
  const match =
    /pistra-view scale=(\S+) xoff=(-?\d+) yoff=(-?\d+) height=(\d+) units=(in|mm) dims=(on|off)/.exec(
      description ?? "",
    );
  if (!match) return null;
  const scale = Number(match[1]);
  if (!(scale > 0)) return null;
  return {
    scale,
    xoff: Number(match[2]),
    yoff: Number(match[3]),
    height: Number(match[4]),
    units: match[5],
    dims: match[6] === "on",
  };
}

// The read-out as the desktop shows it: "(%7.3f, %7.3f)" in inches, "(%6.2f, %6.2f)" in mm.
export function formatCoordinates(x, y, units) {
  const [width, decimals] = units === "mm" ? [6, 2] : [7, 3];
  const f = (v) => v.toFixed(decimals).padStart(width);
  return `(${f(x)}, ${f(y)})`;
}

export class Viewer {
  constructor(panel, readout) {
    this.panel = panel;
    this.readout = readout;
    this.svg = null;
    this.view = null; // the picture's view of the drawing
    this.full = null; // the picture's own box: the whole drawing
    this.box = null; // the box shown now
    this.pointers = new Map();
    this.dragFrom = null;
    this.pinch = null;
    this.tap = null;
    this.engaged = false; // a tap gave the drawing the touches of one finger
    this.onChange = () => {};
    this.listen();
  }

  // The picture size to ask for: the panel's shape, finer than its pixels so deep zooms stay
  // sharp.
  pictureSize() {
    const rect = this.panel.getBoundingClientRect();
    const fine = Math.min(3, Math.max(2, window.devicePixelRatio || 1));
    let width = Math.round(Math.max(rect.width, 160) * fine);
    let height = Math.round(Math.max(rect.height, 120) * fine);
    const largest = Math.max(width, height);
    if (largest > 4000) {
      width = Math.round((width * 4000) / largest);
      height = Math.round((height * 4000) / largest);
    }
    return { width: Math.max(16, width), height: Math.max(16, height) };
  }

  // Shows the SVG text; keepView keeps the zoom and pan (a new stroke position does).
  show(svgText, label, keepView) {
    const parsed = new DOMParser().parseFromString(svgText, "image/svg+xml");
    const root = parsed.documentElement;
    if (root.nodeName !== "svg" || parsed.querySelector("parsererror")) {
      throw new Error("the drawing could not be read");
    }
    // Only the drawing's own shapes: nothing that could run or load anything.
    for (const el of root.querySelectorAll("script, foreignObject, image, use, a")) el.remove();
    const svg = document.importNode(root, true);
    const [, , w, h] = (svg.getAttribute("viewBox") ?? "").split(/[ ,]+/).map(Number);
    const previous = this.box;
    this.full = { x: 0, y: 0, w: w || 1, h: h || 1 };
    this.view = parseView(svg.querySelector("desc")?.textContent);
    svg.removeAttribute("width");
    svg.removeAttribute("height");
    svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    svg.classList.add("drawing-svg");
    this.panel.replaceChildren(svg);
    this.panel.setAttribute("aria-label", label);
    this.svg = svg;
    const samePicture = previous && previous.fullW === w && previous.fullH === h;
    this.setBox(keepView && samePicture ? previous : { ...this.full });
  }

  clear(message) {
    this.svg = null;
    this.view = null;
    this.box = null;
    const p = document.createElement("p");
    p.className = "view-empty";
    p.textContent = message;
    this.panel.replaceChildren(p);
    this.panel.setAttribute("aria-label", message);
    this.readout.textContent = "";
  }

  setBox(box) {
    if (!this.svg) return;
    const minW = this.full.w * MIN_WIDTH_SHARE;
    if (box.w < minW) {
      const k = minW / box.w;
      box = { x: box.x - ((k - 1) * box.w) / 2, y: box.y - ((k - 1) * box.h) / 2, w: minW, h: box.h * k };
    }
    this.box = { ...box, fullW: this.full.w, fullH: this.full.h };
    this.svg.setAttribute("viewBox", `${box.x} ${box.y} ${box.w} ${box.h}`);
    this.onChange();
  }

  whole() {
    if (this.full) this.setBox({ ...this.full });
  }

  // The picture's point under a point of the screen.
  pictureAt(clientX, clientY) {
    const matrix = this.svg.getScreenCTM();
    if (!matrix) return null;
    const p = new DOMPoint(clientX, clientY).matrixTransform(matrix.inverse());
    return { x: p.x, y: p.y };
  }

  // Zooms by `factor` (above 1 closer) keeping the picture point under the screen point fixed.
  zoomAt(factor, clientX, clientY) {
    if (!this.svg) return;
    const at = this.pictureAt(clientX, clientY);
    if (!at) return;
    const b = this.box;
    this.setBox({
      x: at.x - (at.x - b.x) / factor,
      y: at.y - (at.y - b.y) / factor,
      w: b.w / factor,
      h: b.h / factor,
    });
  }

  zoomCentre(factor) {
    const rect = this.panel.getBoundingClientRect();
    this.zoomAt(factor, rect.left + rect.width / 2, rect.top + rect.height / 2);
  }

  // Moves the view by a distance on the screen.
  panBy(dxScreen, dyScreen) {
    if (!this.svg) return;
    const matrix = this.svg.getScreenCTM();
    if (!matrix || !matrix.a) return;
    const b = this.box;
    this.setBox({ ...b, x: b.x - dxScreen / matrix.a, y: b.y - dyScreen / matrix.d });
  }

  showCoordinates(clientX, clientY) {
    if (!this.svg || !this.view) return;
    const at = this.pictureAt(clientX, clientY);
    if (!at) return;
    const v = this.view;
    const x = (at.x - v.xoff) / v.scale;
    const y = (v.height - at.y - v.yoff) / v.scale;
    this.readout.textContent = formatCoordinates(x, y, v.units);
  }

  engage(on) {
    this.engaged = on && Boolean(this.svg);
    this.panel.classList.toggle("engaged", this.engaged);
  }

  listen() {
    const panel = this.panel;
    panel.addEventListener(
      "wheel",
      (event) => {
        if (!this.svg) return;
        event.preventDefault();
        const step = event.deltaMode === 1 ? event.deltaY * 16 : event.deltaY;
        this.zoomAt(Math.exp(-step * 0.0015), event.clientX, event.clientY);
      },
      { passive: false },
    );
    panel.addEventListener("pointerdown", (event) => {
      if (!this.svg) return;
      const swipe = event.pointerType === "touch" && !this.engaged;
      if (!swipe) panel.setPointerCapture?.(event.pointerId);
      this.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      this.tap = this.pointers.size === 1 ? { x: event.clientX, y: event.clientY } : null;
      if (swipe && this.pointers.size === 1) return; // the page's scroll, unless a second finger
      if (this.pointers.size === 2) {
        const [a, b] = [...this.pointers.values()];
        this.pinch = Math.hypot(a.x - b.x, a.y - b.y);
        this.dragFrom = null;
      } else if (this.pointers.size === 1) {
        this.dragFrom = { x: event.clientX, y: event.clientY };
        panel.classList.add("dragging");
      }
    });
    panel.addEventListener("pointermove", (event) => {
      this.showCoordinates(event.clientX, event.clientY);
      if (!this.pointers.has(event.pointerId)) return;
      this.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (this.pointers.size === 2 && this.pinch) {
        const [a, b] = [...this.pointers.values()];
        const distance = Math.hypot(a.x - b.x, a.y - b.y);
        if (distance > 0) {
          this.zoomAt(distance / this.pinch, (a.x + b.x) / 2, (a.y + b.y) / 2);
          this.pinch = distance;
        }
      } else if (this.dragFrom) {
        this.panBy(event.clientX - this.dragFrom.x, event.clientY - this.dragFrom.y);
        this.dragFrom = { x: event.clientX, y: event.clientY };
      }
    });
    const release = (event) => {
      if (event.type === "pointerup" && event.pointerType === "touch" && this.tap &&
          this.pointers.size === 1 &&
          Math.hypot(event.clientX - this.tap.x, event.clientY - this.tap.y) < 10) {
        this.engage(true);
      }
      this.tap = null;
      this.pointers.delete(event.pointerId);
      if (this.pointers.size < 2) this.pinch = null;
      if (this.pointers.size === 0) {
        this.dragFrom = null;
        panel.classList.remove("dragging");
      }
    };
    panel.addEventListener("pointerup", release);
    panel.addEventListener("pointercancel", release);
    // A touch elsewhere gives one finger back to the page.
    document.addEventListener("pointerdown", (event) => {
      if (!panel.contains(event.target)) this.engage(false);
    });
    panel.addEventListener("focusout", () => this.engage(false));
    panel.addEventListener("pointerleave", () => {
      if (this.pointers.size === 0) this.readout.textContent = "";
    });
    panel.addEventListener("keydown", (event) => {
      if (!this.svg || event.altKey || event.ctrlKey || event.metaKey) return;
      const rect = panel.getBoundingClientRect();
      const handled = {
        "+": () => this.zoomCentre(KEY_ZOOM),
        "=": () => this.zoomCentre(KEY_ZOOM),
        "-": () => this.zoomCentre(1 / KEY_ZOOM),
        0: () => this.whole(),
        Home: () => this.whole(),
        ArrowLeft: () => this.panBy(rect.width * KEY_PAN, 0),
        ArrowRight: () => this.panBy(-rect.width * KEY_PAN, 0),
        ArrowUp: () => this.panBy(0, rect.height * KEY_PAN),
        ArrowDown: () => this.panBy(0, -rect.height * KEY_PAN),
      }[event.key];
      if (handled) {
        event.preventDefault();
        handled();
      }
    });
  }
}
