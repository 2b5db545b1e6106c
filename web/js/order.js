// The ordering-information panel: the catalogue's own text, line by line, with its e-mail
// address as a link that writes to the sales office about the part shown.

import { api } from "./api.js";
import { failed } from "./connection.js";

const ADDRESS = /[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/;

export class OrderText {
  constructor() {
    this.box = document.getElementById("order-lines");
    this.link = null; // the ordering text's e-mail link
    this.lines = [];
    this.pn = "";
  }

  async load() {
    try {
      const order = await api.order();
      this.lines = order.lines;
      this.link = null;
      this.box.replaceChildren(
        ...order.lines.map((line) => {
          const p = document.createElement("p");
          const address = ADDRESS.exec(line);
          if (address && !this.link) {
            const link = document.createElement("a");
            link.textContent = address[0];
            link.dataset.address = address[0];
            this.link = link;
            p.append(line.slice(0, address.index), link, line.slice(address.index + address[0].length));
          } else {
            p.textContent = line;
          }
          return p;
        }),
      );
      this.setPart(this.pn);
      return order.lines;
    } catch (error) {
      failed(error);
      return null;
    }
  }

  // The part number the e-mail is about; empty: none.
  setPart(pn) {
    this.pn = pn;
    if (!this.link) return;
    const subject = pn ? `?subject=${encodeURIComponent("Order " + pn)}` : "";
    this.link.href = `mailto:${this.link.dataset.address}${subject}`;
  }
}
