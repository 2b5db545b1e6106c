// The page's one door to pistra-server: JSON answers, a time limit on every request, and
// one clear report when the server cannot be reached at all.

const TIMEOUT_MS = 20000;

// The server did not answer: it is down, the network is gone, or it took too long.
export class Unreachable extends Error {}

// The server answered with an error of its own (a bad parameter, a data file that failed).
export class ServerError extends Error {
  constructor(status, body) {
    super(body?.error?.text ?? `the server answered ${status}`);
    this.status = status;
    this.body = body;
  }
}

async function request(path, accept) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), TIMEOUT_MS);
  try {
    return await fetch(path, { signal: controller.signal, headers: { Accept: accept } });
  } catch (error) {
    throw new Unreachable(error?.message ?? "no answer");
  } finally {
    clearTimeout(timer);
  }
}

export function query(params) {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) {
    if (value !== null && value !== undefined && value !== "") search.set(name, value);
  }
  const text = search.toString();
  return text ? "?" + text : "";
}

// The JSON answer of `path`. Answers that carry a refusal (422 with an error number) are
// returned like any other; other errors raise ServerError.
export async function getJson(path) {
  const response = await request(path, "application/json");
  let body = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  if (response.ok || (response.status === 422 && body?.error)) return body;
  throw new ServerError(response.status, body);
}

export async function getText(path) {
  const response = await request(path, "*/*");
  if (response.ok) return response.text();
  let body = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  throw new ServerError(response.status, body);
}

export const api = {
  check: (pn) => getJson("/api/check" + query({ pn })),
  options: () => getJson("/api/options"),
  order: () => getJson("/api/order"),
  // The program, its version, the catalogue's revision and what the server can make.
  version: () => getJson("/api/version"),
  // The page's words in one language (web/messages/LANG.json).
  messages: (lang) => getJson(`/messages/${lang}.json`),
  accessories: (pn) => getJson("/api/accessories" + query({ pn })),
  drawingUrl: (format, params) => `/api/drawing.${format}` + query(params),
  modelUrl: (format, params) => `/api/model.${format}` + query(params),
  datasheetUrl: (params) => "/api/datasheet.pdf" + query(params),
  // One zip of the part's drawing and model files.
  zipUrl: (params) => "/api/model.zip" + query(params),
  // The drawing's values, lettered (the dimension table beside the drawing).
  dimensions: (params) => getJson("/api/dimensions" + query(params)),
  getSvg: (params) => getText(`/api/drawing.svg` + query(params)),
  // Sizing and selection (the "Find a cylinder" panel): quantities with their units, as
  // "80psi"; a refusal (422) comes back as an answer with its error.
  sizing: (params) => getJson("/api/sizing" + query(params)),
  select: (params) => getJson("/api/select" + query(params)),
  healthy: async () => {
    try {
      const response = await request("/healthz", "application/json");
      return response.ok;
    } catch {
      return false;
    }
  },
};
