// The page's own words in the buyer's language. Each language is one file of messages,
// web/messages/LANG.json, a flat object of message names and texts that a translator edits
// without touching the code; `{name}` in a text is filled in by the page. English is the
// page's own language and the one every other file must match message for message.
//
// The HTML names its words by attribute: data-msg="name" sets the element's text,
// data-msg-aria-label="name" its aria-label. The catalogue's own texts (error texts, notes,
// item and accessory names) are not the page's words and are shown as the catalogue writes
// them.

import { api } from "./api.js";

export const LANGUAGES = ["en", "de", "fr", "es"];
// Each language's name in itself, for the switch.
export const LANGUAGE_NAMES = { en: "English", de: "Deutsch", fr: "Français", es: "Español" };

let current = "en";
let messages = {};
let english = {};

export function language() {
  return current;
}

// The language to show: the address's lang= when the page has it, else the first of the
// browser's languages the page has, else English.
export function chooseLanguage(asked, browser = navigator.languages ?? [navigator.language]) {
  if (LANGUAGES.includes(asked)) return asked;
  for (const tag of browser) {
    const base = String(tag ?? "").toLowerCase().split("-")[0];
    if (LANGUAGES.includes(base)) return base;
  }
  return "en";
}

// Loads `lang`'s messages (English, too, for any message a file lacks) and translates the page.
export async function useLanguage(lang) {
  if (!Object.keys(english).length) english = await api.messages("en");
  messages = lang === "en" ? english : await api.messages(lang);
  current = lang;
  document.documentElement.lang = lang;
  translatePage();
}

// The text of message `name`, its {placeholders} filled from `values`.
export function t(name, values = {}) {
  const text = messages[name] ?? english[name] ?? name;
  return text.replace(/\{(\w+)\}/g, (whole, key) => (key in values ? String(values[key]) : whole));
}

export function translatePage(root = document) {
  for (const element of root.querySelectorAll("[data-msg]")) {
    element.textContent = t(element.dataset.msg);
  }
  for (const element of root.querySelectorAll("[data-msg-aria-label]")) {
    element.setAttribute("aria-label", t(element.dataset.msgAriaLabel));
  }
}
