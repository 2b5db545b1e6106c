// Whether the server can be reached: a lost server is said once at the top of the page, the
// page asks /healthz every few seconds, and when the server is back every panel that asked
// for a wake-up call gets it.

import { api, Unreachable } from "./api.js";
import { t } from "./i18n.js";

const RETRY_MS = 5000;
const message = document.getElementById("server-message");
const whenBack = [];
let retryTimer = 0;

// `fn` runs when the server answers again after it was lost.
export function onReconnect(fn) {
  whenBack.push(fn);
}

function serverLost() {
  message.textContent = t("server.lost");
  message.hidden = false;
  if (!retryTimer) retryTimer = setTimeout(retry, RETRY_MS);
}

async function retry() {
  retryTimer = 0;
  if (!(await api.healthy())) {
    retryTimer = setTimeout(retry, RETRY_MS);
    return;
  }
  message.hidden = true;
  message.textContent = "";
  for (const fn of whenBack) fn();
}

// Runs an answer's handler; a lost server is said once at the top, other failures where
// they happened.
export function failed(error, where = () => {}) {
  if (error instanceof Unreachable) serverLost();
  else where(error.message);
}
